/*
 * Loads a release's header area into the shared HeaderBlock, has the trailer unscrambled there and
 * copies its fields into a ReleaseInfo, from which the refusal reason is worked out later without
 * the file. Each read overwrites the HeaderBlock, while a ReleaseInfo filled earlier keeps its own
 * copy. Reading accepts numbers that the installer would refuse; judging them is a separate step.
 */
#include "release_tool/release_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "payload/release_check.h"
#include "release_tool/command_line.h"

namespace {

// Reads exactly count bytes unless the file ends first; the count read, or -1 on an error.
ssize_t ReadFully(int fd, uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Name fields are 13 bytes, a length byte and 12 characters, so entry 3 begins 26 bytes past entry
// 1; the block itself is counted from 1, hence the + 1. The cap at 12 keeps a wrong length byte
// from reading into the next field.
std::string TrailerName(int entry) {
  const uint8_t* field = HeaderBlock() + 1 + kNameField + 13 * (entry - 1);
  const int length = field[0] > 12 ? 12 : field[0];
  std::string name;
  for (int k = 1; k <= length; ++k) {
    const uint8_t c = field[k];
    name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return name;
}

// Whether trailer name field entry holds 1 to 12 printable characters, then zero bytes.
bool IsNameField(int entry) {
  const uint8_t* field = HeaderBlock() + 1 + kNameField + 13 * (entry - 1);
  if (field[0] < 1 || field[0] > 12) return false;
  for (int k = 1; k <= 12; ++k) {
    const uint8_t c = field[k];
    // A length byte of 5 asks for characters 0x21 to 0x7E at 1 to 5, so no space, and for zeros at
    // 6 to 12.
    if (k <= field[0] ? c <= 0x20 || c >= 0x7F : c != 0) return false;
  }
  return true;
}

}  // namespace

int ReadRelease(const std::string& path, ReleaseInfo& info, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return kExitUsageOrFile;
  }
  struct stat status;
  if (fstat(fd, &status) != 0)
    error = std::strerror(errno);
  else if (S_ISDIR(status.st_mode))
    error = std::strerror(EISDIR);
  else if (!S_ISREG(status.st_mode))
    error = "not a regular file";
  // error doubles as the failure flag, so it must be empty on entry, or a good file is refused.
  if (!error.empty()) {
    close(fd);
    return kExitUsageOrFile;
  }
  const ssize_t n = ReadFully(fd, HeaderBlock() + 1, kHeaderAreaLength);
  // Saved at once, since close may change errno.
  const int readError = errno;
  close(fd);
  if (n < 0) {
    error = std::strerror(readError);
    return kExitUsageOrFile;
  }
  if (n < kHeaderAreaLength) {
    error =
        "not a release: " + std::to_string(n) + " bytes, shorter than the 46424-byte header area";
    return kExitNegative;
  }

  UnscrambleTrailer();
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (!IsNameField(entry)) {
      error = "not a release: its table of contents at offset 46000 holds no name for entry " +
              std::to_string(entry);
      return kExitNegative;
    }
  // info is first written here, after all the names have passed, so a failure leaves it as the
  // caller gave it.
  info.fileLength = status.st_size;
  info.totalLength = TrailerTotalLength();
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    ReleaseEntryInfo& e = info.entries[entry - 1];
    e.name = TrailerName(entry);
    e.size = EntrySize(entry);
    e.offset = EntryOffset(entry);
    e.key = EntryKey(entry);
  }
  return kExitDone;
}

std::string RefusalReason(const ReleaseInfo& info) {
  EntryPlaces places;
  for (int i = 0; i < kEntryCount; ++i) {
    places.size[i] = info.entries[i].size;
    places.offset[i] = info.entries[i].offset;
  }
  const ReleaseVerdict verdict = CheckRelease(info.fileLength, info.totalLength, places);
  if (verdict.fault == ReleaseFault::kNone) return {};
  if (verdict.fault == ReleaseFault::kLengthDiffers)
    return "TotalLength " + std::to_string(info.totalLength) + " is not the file's length " +
           std::to_string(info.fileLength);
  const ReleaseEntryInfo& e = info.entries[verdict.entry - 1];
  const std::string which = "entry " + std::to_string(verdict.entry) + " (" + e.name + ")";
  if (verdict.fault == ReleaseFault::kStartsInHeaderArea)
    return which + " starts at " + std::to_string(e.offset) + ", inside the header area";
  if (verdict.fault == ReleaseFault::kNegativeSize)
    return which + " has a negative size " + std::to_string(e.size);
  // Added in 64 bits: offset 2147483000 and size 1000 end at 2147484000, beyond what int32_t
  // holds.
  return which + " ends at " + std::to_string(static_cast<int64_t>(e.offset) + e.size) +
         ", past TotalLength " + std::to_string(info.totalLength);
}
