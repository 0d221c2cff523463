// velomar-release check ZIP: the integrity test's computation without its screens. The archive is
// read as the installer reads it: the check record from 70 bytes before the end, the checked
// length held to its range, the four streams over it in blocks of 16,384 bytes.
//
// The archive is read once, front to back, in pieces, so that a pipe serves as well as a file and
// memory stays bounded whatever its size. Its last bytes are held back until the end is known:
// the end record lies within the last kEndSearchLength bytes and the checked length reaches at
// least 8,192 bytes before the end, so everything before them is fed to the streams as it
// arrives.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "integrity/check_record.h"
#include "integrity/checksum_stream.h"
#include "release_tool/archive_file.h"
#include "release_tool/archive_streams.h"
#include "release_tool/command_line.h"
#include "release_tool/release_commands.h"
#include "release_tool/zip_end_record.h"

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

constexpr uint64_t kMaxCheckable = std::numeric_limits<int32_t>::max();

// What the reading of the whole archive leaves: its size, its last bytes (all of a short one),
// and the streams over the bytes before them.
struct ReadArchive {
  uint64_t size = 0;
  std::vector<uint8_t> tail;
  ArchiveStreams streams;
};

// Reads the archive to its end. Bytes past the most the installer checks are read, not fed, so
// that a read error still counts first. False with the reason in error.
bool ReadToEnd(ArchiveFile& file, ReadArchive& read, std::string& error) {
  std::vector<uint8_t>& tail = read.tail;
  tail.resize(kEndSearchLength + kArchivePiece);
  size_t held = 0;
  for (;;) {
    const long n = file.ReadNext(tail.data() + held, kArchivePiece, error);
    if (n < 0) return false;
    if (n == 0) break;
    read.size += static_cast<uint64_t>(n);
    held += static_cast<size_t>(n);
    if (held <= kEndSearchLength) continue;
    const size_t older = held - kEndSearchLength;
    if (read.size <= kMaxCheckable) read.streams.Feed(tail.data(), older);
    std::memmove(tail.data(), tail.data() + older, kEndSearchLength);
    held = kEndSearchLength;
  }
  tail.resize(held);
  return true;
}

}  // namespace

int CheckCommand(const Arguments& args) {
  const std::string& path = args.operand;
  ArchiveFile file;
  std::string error;
  if (!file.Open(path, error)) return Report(kCheck, path, error, kExitUsageOrFile);
  const auto tooLarge = [&path] {
    return Report(kCheck, path, "larger than the 2147483647 bytes that the installer can check",
                  kExitNegative);
  };
  // A file's size is known without reading it.
  if (S_ISREG(file.Opened().st_mode) &&
      static_cast<uint64_t>(file.Opened().st_size) > kMaxCheckable)
    return tooLarge();
  ReadArchive read;
  if (!ReadToEnd(file, read, error)) return Report(kCheck, path, error, kExitUsageOrFile);
  if (read.size > kMaxCheckable) return tooLarge();
  // A file that was never a ZIP archive is the wrong file, not an archive that fails; an archive
  // damaged anywhere but in its end record's signature still gets the verdict.
  const FileTail tail = {read.tail.data(), read.tail.size(), read.size};
  if (uint64_t endRecord = 0; !FindEndRecord(tail, false, endRecord))
    return Report(kCheck, path, "not a ZIP archive (no end-of-central-directory record at its end)",
                  kExitUsageOrFile);
  const auto size = static_cast<int32_t>(read.size);
  if (size < kCheckRecordBack) return NoRecord(path, "the archive is shorter than 70 bytes");

  CheckRecord record;
  std::memcpy(record.bytes, tail.bytes + (tail.length - kCheckRecordBack), kCheckRecordLength);
  const int32_t checked = CheckedLengthOf(record, size);
  // The checked length ends in the bytes held back (it reaches at least 8,192 bytes before the
  // end), or reads nothing.
  if (checked > 0) {
    const uint64_t fed = read.streams.Fed();
    read.streams.Feed(tail.bytes, static_cast<size_t>(static_cast<uint64_t>(checked) - fed));
  }
  uint16_t values[kStreamCount];
  read.streams.Values(values);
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
