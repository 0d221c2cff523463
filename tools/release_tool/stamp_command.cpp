// velomar-release stamp ZIP: writes the check record into the distribution archive's ZIP comment.
//
// A ZIP archive ends with its end-of-central-directory record: 22 bytes whose last field is the
// comment's length, then the comment itself. The comment is the one place at the end of an
// archive that ZIP leaves free, so the check record goes there, as the comment's last 70 bytes:
//
//   "\r\nVL:"                 5 bytes, record positions 1-5 (the installer does not use them)
//   LLLLL                     CheckedLength + 2, five hexadecimal digits
//   AAAABBBBCCCCDDDD          the four stream values
//   " Velomar 2208 ..."       42 bytes of text, then "\r\n" (the last 3 bytes are not read)
//
// CheckedLength is where the comment begins, so that no byte that stamping writes is checked and
// stamping again gives the same values. It must be at least size - 8,192, so the comment may hold
// at most 8,192 bytes; an existing comment is kept in front of the record, and a record from an
// earlier stamp is replaced, not repeated. The archive is replaced whole (a temporary file
// renamed over it), so it is either stamped or left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "integrity/check_record.h"
#include "integrity/checksum_stream.h"
#include "release_tool/release_commands.h"

namespace {

constexpr size_t kEndRecordLength = 22;
constexpr size_t kMaxCommentLength = 65535;
constexpr uint32_t kEndRecordSignature = 0x06054B50;  // "PK\5\6"
constexpr size_t kCommentLengthField = 20;            // offset within the end record

constexpr size_t kStampLength = kCheckRecordBack;
const char kStampStart[] = "\r\nVL:";
const char kStampText[] = " Velomar 2208 integrity check record      \r\n";
constexpr size_t kStampDigits = kCheckedLengthDigits + kStreamCount * kExpectedValueDigits;
static_assert(sizeof kStampStart - 1 == kCheckedLengthPosition - 1);
static_assert(sizeof kStampStart - 1 + kStampDigits + sizeof kStampText - 1 == kStampLength);

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The offset of the end-of-central-directory record that ends the file exactly (its comment
// length reaching the last byte), searching back from the end; false when there is none, or when
// the central directory it names does not lie before it.
bool FindEndRecord(const std::vector<uint8_t>& zip, size_t& at) {
  if (zip.size() < kEndRecordLength) return false;
  const size_t last = zip.size() - kEndRecordLength;
  const size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  for (size_t pos = last + 1; pos-- > first;) {
    if (Get32(zip, pos) != kEndRecordSignature) continue;
    if (Get16(zip, pos + kCommentLengthField) != last - pos) continue;
    const uint32_t directorySize = Get32(zip, pos + 12);
    const uint32_t directoryOffset = Get32(zip, pos + 16);
    // ZIP64 archives keep the real values elsewhere and mark these fields as all ones.
    if (directoryOffset != 0xFFFFFFFF && directorySize != 0xFFFFFFFF &&
        uint64_t{directoryOffset} + directorySize > pos)
      continue;
    at = pos;
    return true;
  }
  return false;
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the comment ends in a check record that this command wrote.
bool EndsInStamp(const std::vector<uint8_t>& comment) {
  if (comment.size() < kStampLength) return false;
  const uint8_t* stamp = comment.data() + comment.size() - kStampLength;
  if (std::memcmp(stamp, kStampStart, sizeof kStampStart - 1) != 0) return false;
  const uint8_t* digits = stamp + sizeof kStampStart - 1;
  for (size_t i = 0; i < kStampDigits; ++i)
    if (!IsHexDigit(digits[i])) return false;
  return std::memcmp(digits + kStampDigits, kStampText, sizeof kStampText - 1) == 0;
}

// Writes bytes to a new file beside path and renames it over path, keeping path's permissions.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    error = std::string("cannot stat it: ") + std::strerror(errno);
    return false;
  }
  std::string temp = path + ".stamp-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (!ok) error = std::string("cannot write the temporary file: ") + std::strerror(errno);
  if (ok && (fchmod(fd, info.st_mode & 07777) != 0 || fsync(fd) != 0)) {
    error = std::string("cannot finish the temporary file: ") + std::strerror(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = std::string("cannot close the temporary file: ") + std::strerror(errno);
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    error = std::string("cannot replace it: ") + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

int Fail(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "velomar-release stamp: %s: %s\n", path.c_str(), reason.c_str());
  return 1;
}

}  // namespace

int StampCommand(int argc, char** argv) {
  if (argc != 1) {
    std::fputs("velomar-release stamp: usage: velomar-release stamp ZIP\n", stderr);
    return 1;
  }
  const std::string given = argv[0];
  // A link is followed, so that the archive it names is stamped and the link stays.
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::canonical(given, ec);
  if (ec) return Fail(given, "cannot open it: " + ec.message());
  const std::string path = resolved.string();

  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(given, "cannot open it");
  std::vector<uint8_t> zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(given, "cannot read it");
  in.close();

  size_t endRecord = 0;
  if (!FindEndRecord(zip, endRecord))
    return Fail(given, "not a ZIP archive (no end-of-central-directory record at its end)");
  const size_t commentStart = endRecord + kEndRecordLength;
  std::vector<uint8_t> comment(zip.begin() + static_cast<std::ptrdiff_t>(commentStart), zip.end());
  if (EndsInStamp(comment)) comment.resize(comment.size() - kStampLength);
  const size_t commentLength = comment.size() + kStampLength;
  if (commentLength > static_cast<size_t>(kCheckedLengthSlack))
    return Fail(given, "its ZIP comment of " + std::to_string(comment.size()) +
                           " bytes leaves no room for the check record (the comment may hold "
                           "at most " +
                           std::to_string(kCheckedLengthSlack - kStampLength) +
                           " bytes besides it)");
  if (commentStart > static_cast<size_t>(kMaxRecordedLength))
    return Fail(given, "too large to stamp: the check record can name at most " +
                           std::to_string(kMaxRecordedLength) +
                           " bytes, and the comment begins at " + std::to_string(commentStart));

  // The stamped archive: everything up to the comment as it was but for the comment's length,
  // then the comment kept and the record.
  std::vector<uint8_t> stamped(zip.begin(),
                               zip.begin() + static_cast<std::ptrdiff_t>(commentStart));
  stamped[endRecord + kCommentLengthField] = static_cast<uint8_t>(commentLength);
  stamped[endRecord + kCommentLengthField + 1] = static_cast<uint8_t>(commentLength >> 8);
  stamped.insert(stamped.end(), comment.begin(), comment.end());

  const auto checkedLength = static_cast<int32_t>(commentStart);
  uint16_t values[kStreamCount];
  ChecksumArchive(stamped.data(), checkedLength, values);
  char digits[kStampDigits + 1];
  std::snprintf(digits, sizeof digits, "%05X%04X%04X%04X%04X",
                static_cast<unsigned>(checkedLength + 2), values[0], values[1], values[2],
                values[3]);
  stamped.insert(stamped.end(), kStampStart, kStampStart + sizeof kStampStart - 1);
  stamped.insert(stamped.end(), digits, digits + kStampDigits);
  stamped.insert(stamped.end(), kStampText, kStampText + sizeof kStampText - 1);

  // Read back as the installer reads it before anything is written.
  const auto size = static_cast<int32_t>(stamped.size());
  CheckRecord record;
  std::memcpy(record.bytes, stamped.data() + (size - kCheckRecordBack), kCheckRecordLength);
  if (CheckedLengthOf(record, size) != checkedLength || FirstMismatch(record, values) != 0)
    return Fail(given, "the record does not read back as written; the archive is left unchanged");

  if (stamped != zip) {
    std::string error;
    if (!ReplaceFile(path, stamped, error)) return Fail(given, error);
  }
  std::printf("%s: stamped, checked length %d, values %04X %04X %04X %04X\n", given.c_str(),
              checkedLength, values[0], values[1], values[2], values[3]);
  return 0;
}
