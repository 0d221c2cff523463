/*
 * Gathers a file block by block until read returns 0, so its size need not be known beforehand.
 */
#include "release_tool/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFile::kCannotOpen;
  uint8_t block[65536];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, which must still hold read's reason on return.
      const int error = errno;
      close(fd);
      errno = error;
      return WholeFile::kCannotRead;
    }
    if (n == 0) break;
    // A read may fill only part of block; bytes appended before a later failure stay.
    bytes.insert(bytes.end(), block, block + n);
  }
  close(fd);
  return WholeFile::kRead;
}
