/*
 * Keeps one read-only descriptor from Open until destruction. ReadNext advances the descriptor's
 * position and ReadAt leaves it alone, so calls to the two can be mixed. Both go on after
 * interrupts and short reads.
 */
#include "release_tool/archive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "release_tool/command_line.h"

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) close(fd_);
}

bool ArchiveFile::Open(const std::string& path, std::string& error) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // When fstat fails, the descriptor stays in fd_ for the destructor to close.
  if (fd_ < 0 || fstat(fd_, &opened_) != 0) {
    error = SystemReason();
    return false;
  }
  return true;
}

bool ArchiveFile::Now(struct stat& status, std::string& error) const {
  if (fstat(fd_, &status) == 0) return true;
  error = SystemReason();
  return false;
}

long ArchiveFile::ReadNext(uint8_t* into, size_t count, std::string& error) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd_, into + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = SystemReason();
      return -1;
    }
    // A pipe may hand over less than was asked, so a read of zero bytes, not a short one, marks
    // the end.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

bool ArchiveFile::ReadAt(uint64_t offset, uint8_t* into, size_t count, std::string& error) {
  size_t done = 0;
  while (done < count) {
    // With offset 50, count 300 and 100 bytes done, this asks for 200 bytes at 150.
    const ssize_t n = pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = SystemReason();
      return false;
    }
    if (n == 0) {
      error = "it changed while it was being read (it ends before its size)";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
