// A host file descriptor that closes itself, the listing of a folder held open, and whether
// /proc/self/fd leads to what a descriptor holds.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

class HostFd {
 public:
  HostFd() noexcept = default;
  explicit HostFd(int fd) noexcept : fd_(fd) {}
  HostFd(HostFd&& other) noexcept : fd_(other.Release()) {}
  HostFd& operator=(HostFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  ~HostFd() { Reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  int Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The entries of a folder held open (an O_PATH descriptor does not list): a new descriptor of it
// for reading, handed to readdir. nullptr when the folder cannot be read; closedir ends it.
inline DIR* HostListFolder(int folder) noexcept {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return nullptr;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) close(listing);
  return dir;
}

// Whether /proc/self/fd is there: its entry of a descriptor leads to exactly the object the
// descriptor holds, so an O_PATH descriptor can be opened again or changed through it.
inline bool HostProcWorks() noexcept {
  static const bool works = access("/proc/self/fd", X_OK) == 0;
  return works;
}
