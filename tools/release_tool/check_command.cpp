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
#include "release_tool/release_commands.h"
#include "release_tool/whole_file.h"

namespace {

// The record's length field as it stands, with anything unprintable shown as "?".
std::string PrintableField(const CheckRecord& record) {
  std::string field;
  for (int i = 0; i < kCheckedLengthDigits; ++i) {
    const uint8_t c = record.bytes[kCheckedLengthPosition - 1 + i];
    field += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  return field;
}

}  // namespace

int CheckCommand(int argc, char** argv) {
  std::string path;
  if (!OneOperand("check", "ZIP", argc, argv, path)) return 1;
  std::vector<uint8_t> archive;
  const WholeFile read = ReadWholeFile(path, archive);
  if (read != WholeFile::kRead) {
    std::fprintf(stderr, "velomar-release check: cannot %s %s\n",
                 read == WholeFile::kCannotOpen ? "open" : "read", path.c_str());
    return 1;
  }
  if (archive.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    std::fprintf(stderr, "velomar-release check: %s is larger than 2,147,483,647 bytes\n",
                 path.c_str());
    return 1;
  }
  const auto size = static_cast<int32_t>(archive.size());
  std::printf("%s: size %d\n", path.c_str(), size);
  if (size < kCheckRecordBack) {
    std::puts("no check record: the archive is shorter than 70 bytes");
    std::puts("fail");
    return 1;
  }

  CheckRecord record;
  std::memcpy(record.bytes, archive.data() + (size - kCheckRecordBack), kCheckRecordLength);
  const int32_t checked = CheckedLengthOf(record, size);
  uint16_t values[kStreamCount];
  ChecksumArchive(archive.data(), checked, values);

  std::printf("checked length %d (length field \"%s\")\n", checked, PrintableField(record).c_str());
  std::puts("stream  computed  stored");
  for (int k = 1; k <= kStreamCount; ++k)
    std::printf("%6d  %8.4X  %6.4X\n", k, values[k - 1], ExpectedValueOf(record, k));
  const bool pass = FirstMismatch(record, values) == 0;
  std::puts(pass ? "pass" : "fail");
  return pass ? 0 : 1;
}
