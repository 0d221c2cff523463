// The check of velomar-release as it was when it held the archive whole in memory, kept unchanged
// as the reference of velomar-release-whole (main.cpp beside it).
//
// velomar-release check ZIP: the integrity test's computation without its screens. The archive is
// read as the installer reads it: the check record from 70 bytes before the end, the checked
// length held to its range, the four streams over it in blocks of 16,384 bytes.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "integrity/check_record.h"
#include "integrity/checksum_stream.h"
#include "release_tool/command_line.h"
#include "release_tool/release_commands.h"
#include "release_tool/whole_file.h"
#include "tools/whole_archive_tool/zip_end_record.h"

namespace {

const char kCheck[] = "check";

// The record's length field as it stands, with anything unprintable shown as "?".
std::string PrintableField(const CheckRecord& record) {
  std::string field;
  for (int i = 0; i < kCheckedLengthDigits; ++i) {
    const uint8_t c = record.bytes[kCheckedLengthPosition - 1 + i];
    field += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  return field;
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the record holds what a stamp writes there: the length and the four values as
// hexadecimal digits. The installer reads any bytes as digits; without them there is no record.
bool HoldsRecord(const CheckRecord& record) {
  const int digits = kCheckedLengthDigits + kStreamCount * kExpectedValueDigits;
  for (int i = 0; i < digits; ++i)
    if (!IsHexDigit(record.bytes[kCheckedLengthPosition - 1 + i])) return false;
  return true;
}

int NoRecord(const std::string& path, const std::string& why) {
  std::puts("fail");
  return Report(kCheck, path, "no check record: " + why, kExitNegative);
}

}  // namespace

int CheckCommand(const Arguments& args) {
  const std::string& path = args.operand;
  std::vector<uint8_t> archive;
  if (ReadWholeFile(path, archive) != WholeFile::kRead)
    return Report(kCheck, path, SystemReason(), kExitUsageOrFile);
  if (archive.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return Report(kCheck, path, "larger than the 2147483647 bytes that the installer can check",
                  kExitNegative);
  // A file that was never a ZIP archive is the wrong file, not an archive that fails; an archive
  // damaged anywhere but in its end record's signature still gets the verdict.
  if (size_t endRecord = 0; !FindEndRecord(archive, false, endRecord))
    return Report(kCheck, path, "not a ZIP archive (no end-of-central-directory record at its end)",
                  kExitUsageOrFile);
  const auto size = static_cast<int32_t>(archive.size());
  if (size < kCheckRecordBack) return NoRecord(path, "the archive is shorter than 70 bytes");

  CheckRecord record;
  std::memcpy(record.bytes, archive.data() + (size - kCheckRecordBack), kCheckRecordLength);
  const int32_t checked = CheckedLengthOf(record, size);
  uint16_t values[kStreamCount];
  ChecksumArchive(archive.data(), checked, values);
  const int mismatch = FirstMismatch(record, values);
  // Garbage read as digits could still agree with the streams; only a verdict of fail is
  // reported as a missing record.
  if (mismatch != 0 && !HoldsRecord(record))
    return NoRecord(path, "its last 70 bytes hold no hexadecimal length and values");

  std::printf("%s: size %d\n", path.c_str(), size);
  std::printf("checked length %d (length field \"%s\")\n", checked, PrintableField(record).c_str());
  std::puts("stream  computed  stored");
  for (int k = 1; k <= kStreamCount; ++k)
    std::printf("%6d  %8.4X  %6.4X\n", k, values[k - 1], ExpectedValueOf(record, k));
  if (mismatch == 0) {
    std::puts("pass");
    return kExitDone;
  }
  std::puts("fail");
  char detail[64];
  std::snprintf(detail, sizeof detail, "stream %d computes %04X, the record holds %04X", mismatch,
                values[mismatch - 1], ExpectedValueOf(record, mismatch));
  return Report(kCheck, path, std::string("fails the integrity test: ") + detail, kExitNegative);
}
