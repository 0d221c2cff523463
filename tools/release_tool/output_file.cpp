#include "release_tool/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "release_tool/command_line.h"

namespace {

// The file that a link to a regular file names, as an absolute path: the new file goes beside it.
bool LinkedFile(const std::string& link, std::string& path, std::string& error) {
  char* real = realpath(link.c_str(), nullptr);
  if (real == nullptr) {
    error = SystemReason();
    return false;
  }
  path = real;
  free(real);
  return true;
}

// The reason why a file of this type is not written (status of the file itself, links
// followed).
std::string Refusal(const struct stat& status, unsigned flags) {
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (S_ISBLK(status.st_mode) && (flags & kOutputThrough) != 0)
    return "a block device: the tool writes a file, a FIFO or a character device, never a disk";
  return "not a regular file";
}

}  // namespace

bool ResolveOutput(const std::string& given, unsigned flags, OutputTarget& target,
                   std::string& error) {
  target = OutputTarget();
  target.flags = flags;
  target.path = given;
  if ((flags & kOutputDash) != 0 && given == "-") {
    // Binary bytes would garble the terminal, and nobody reads a release there.
    if (isatty(STDOUT_FILENO)) {
      error = "standard output is a terminal; redirect it, or name a file";
      return false;
    }
    target.kind = OutputKind::kStandardOutput;
    return true;
  }
  struct stat status = {};
  if (lstat(given.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      error = SystemReason();
      return false;
    }
    return true;  // a new file
  }
  if (S_ISLNK(status.st_mode)) {
    if (stat(given.c_str(), &status) != 0) {
      error = errno == ENOENT ? "a symbolic link to a file that does not exist" : SystemReason();
      return false;
    }
    if (S_ISREG(status.st_mode) && !LinkedFile(given, target.path, error)) return false;
  }
  if (S_ISREG(status.st_mode)) {
    // Only the folder's permission is needed to replace a file; a file that the user may not
    // write is still not to be written.
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
      error = SystemReason();
      return false;
    }
    target.exists = true;
    target.mode = status.st_mode & 07777;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    return true;
  }
  if ((S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) && (flags & kOutputThrough) != 0) {
    target.kind = OutputKind::kThrough;
    return true;
  }
  error = Refusal(status, flags);
  return false;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && target_.kind != OutputKind::kStandardOutput) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Open(const OutputTarget& target, mode_t newMode, std::string& error) {
  target_ = target;
  newMode_ = newMode;
  switch (target.kind) {
    case OutputKind::kStandardOutput:
      fd_ = STDOUT_FILENO;
      return true;
    case OutputKind::kThrough: {
      fd_ = open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) {
        error = SystemReason();
        return false;
      }
      // What was a FIFO or a device when it was looked at may be a regular file by now, which
      // would be written over in place.
      struct stat status = {};
      if (fstat(fd_, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        error = "changed while it was being opened";
        return false;
      }
      return true;
    }
    case OutputKind::kReplaced:
      temporary_ = target.path + ".new-XXXXXX";
      fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
      if (fd_ < 0) {
        error = SystemReason();
        temporary_.clear();
        return false;
      }
      return true;
  }
  return false;
}

bool OutputFile::Write(const uint8_t* data, size_t count, std::string& error) {
  while (count > 0) {
    const ssize_t n = write(fd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? std::strerror(ENOSPC) : SystemReason();
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (target_.kind == OutputKind::kStandardOutput) return true;
  const int fd = fd_;
  fd_ = -1;
  if (target_.kind == OutputKind::kThrough) {
    if (close(fd) == 0) return true;
    error = SystemReason();
    return false;
  }
  bool ok = true;
  mode_t mode = newMode_;
  if ((target_.flags & kOutputKeepMode) != 0 && target_.exists) {
    mode = target_.mode;
    // Another owner where the user may not give one: the file is the user's, with the group if
    // it may. A change of owner clears the set-user and set-group bits, so the mode comes after.
    if (fchown(fd, target_.owner, target_.group) != 0) (void)!fchown(fd, -1, target_.group);
  }
  if (fchmod(fd, mode) != 0) {
    error = "cannot set its mode: " + SystemReason();
    ok = false;
  }
  // On the disk before the name moves over, so that a crash leaves the old file or the new one.
  if (ok && fsync(fd) != 0) {
    error = SystemReason();
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = SystemReason();
    ok = false;
  }
  if (ok && rename(temporary_.c_str(), target_.path.c_str()) != 0) {
    error = SystemReason();
    ok = false;
  }
  if (ok) temporary_.clear();
  return ok;
}
