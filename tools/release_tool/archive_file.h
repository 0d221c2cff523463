// An archive on the host, read in pieces of bounded size and never held whole: a regular file at
// any offset, anything else (a pipe) front to back. Reasons are the system's, as in every message
// of the tool.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The size of the pieces that the sub-commands read and write.
constexpr size_t kArchivePiece = 256 * 1024;

class ArchiveFile {
 public:
  ArchiveFile() = default;
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool Open(const std::string& path, std::string& error);
  // What the file was when it was opened, and what it is now.
  const struct stat& Opened() const { return opened_; }
  bool Now(struct stat& status, std::string& error) const;
  // The next bytes from where the last of these reads ended, up to count: fewer only at the end
  // of the file. The count, or -1 with the reason in error.
  long ReadNext(uint8_t* into, size_t count, std::string& error);
  // Exactly count bytes from offset of a regular file; one that ends sooner has changed.
  bool ReadAt(uint64_t offset, uint8_t* into, size_t count, std::string& error);

 private:
  int fd_ = -1;
  struct stat opened_ = {};
};
