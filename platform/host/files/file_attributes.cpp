#include "platform/host/files/file_attributes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_services.h"
#include "platform/host/files/disk_sync.h"
#include "platform/host/files/host_drives.h"

namespace {

constexpr char kDosAttribName[] = "user.DOSATTRIB";
constexpr uint8_t kXattrBits = kAttrHidden | kAttrSystem | kAttrArchive;

// "0x" and hexadecimal digits, ended by a NUL or the end of the value; whatever follows the NUL
// (Samba keeps a binary record there) is not ours. Anything else reads as no bits.
uint8_t ParseDosAttrib(const char* value, ssize_t size) {
  if (size < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return 0;
  unsigned bits = 0;
  ssize_t i = 2;
  for (; i < size && value[i] != '\0'; ++i) {
    const char c = value[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    bits = (bits << 4 | digit) & 0xFFFF;
  }
  if (i == 2) return 0;
  return static_cast<uint8_t>(bits & kXattrBits);
}

// No extended attributes on this file system, or none to remove.
bool Ignorable(int error) {
  return error == ENOTSUP || error == ENODATA;
}

// Read-only takes every write permission away; clearing it gives the owner's back.
mode_t WithReadOnly(mode_t mode, bool readOnly) {
  return readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

// The object a change acts on, reached through a descriptor and never through a name again: a
// descriptor opened without following a link and checked (Open), or a file of our own. An O_PATH
// descriptor takes no fchmod or fsetxattr; its /proc/self/fd entry leads to exactly that object,
// so the calls go there. Where /proc is missing, the object is opened for reading instead.
class Object {
 public:
  Object() = default;
  explicit Object(int ownFd) : borrowed_(ownFd) {}

  // Opens name in folder (the folder itself when name is empty) and checks that it is what the
  // chase saw (expected: the same type and inode); its stat in now. 0, or -1 with errno, ESTALE
  // when something else took the name.
  int Open(int folder, const std::string& name, const struct stat& expected, struct stat& now) {
    const char* at = name.empty() ? "." : name.c_str();
    if (HostProcWorks()) {
      fd_.Reset(openat(folder, at, O_PATH | O_NOFOLLOW | O_CLOEXEC));
      snprintf(proc_, sizeof proc_, "/proc/self/fd/%d", fd_.get());
    } else {
      fd_.Reset(openat(folder, at, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    if (!fd_.valid()) {
      if (errno == ELOOP) errno = ESTALE;  // a link took its place
      return -1;
    }
    if (fstat(fd_.get(), &now) != 0) return -1;
    if ((now.st_mode & S_IFMT) != (expected.st_mode & S_IFMT) || !HostSameObject(now, expected)) {
      errno = ESTALE;
      return -1;
    }
    return 0;
  }
  // A new descriptor of the checked object for reading its data.
  int OpenForReading() const {
    if (proc_[0] != '\0') return open(proc_, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fcntl(Fd(), F_DUPFD_CLOEXEC, 0);
  }

  bool valid() const { return Fd() >= 0; }
  int Set(const char* value, size_t size) const {
    return proc_[0] != '\0' ? setxattr(proc_, kDosAttribName, value, size, 0)
                            : fsetxattr(Fd(), kDosAttribName, value, size, 0);
  }
  int Remove() const {
    return proc_[0] != '\0' ? removexattr(proc_, kDosAttribName)
                            : fremovexattr(Fd(), kDosAttribName);
  }
  int Chmod(mode_t mode) const {
    return proc_[0] != '\0' ? chmod(proc_, mode) : fchmod(Fd(), mode);
  }
  int Stat(struct stat& info) const { return fstat(Fd(), &info); }

 private:
  int Fd() const { return borrowed_ >= 0 ? borrowed_ : fd_.get(); }
  HostFd fd_;
  int borrowed_ = -1;
  char proc_[40] = {};
};

// getxattrat (Linux 6.13): the attribute of a name below a descriptor, one lookup of one name.
// New system calls have one number on every architecture.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
bool getxattratWorks = true;

// The DOSATTRIB of name in folder, not following a link: through getxattrat, or where the kernel
// lacks it, the folder's /proc/self/fd entry (the l* calls do not follow a link there) or a
// descriptor opened without following one. A read only: it changes nothing, whatever the name is
// by then.
ssize_t ReadDosAttrib(int folder, const std::string& name, char* value, size_t size) {
  const char* at = name.empty() ? "." : name.c_str();
  if (getxattratWorks) {
    XattrArgs args = {reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    const long got = syscall(SYS_getxattrat, folder, at, AT_SYMLINK_NOFOLLOW, kDosAttribName, &args,
                             sizeof args);
    // Older kernels answer ENOSYS; some container filters EPERM for calls they do not know.
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
    getxattratWorks = false;
  }
  if (HostProcWorks()) {
    char path[300];
    snprintf(path, sizeof path, "/proc/self/fd/%d/%s", folder, at);
    return lgetxattr(path, kDosAttribName, value, size);
  }
  HostFd fd(openat(folder, at, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return fd.valid() ? fgetxattr(fd.get(), kDosAttribName, value, size) : -1;
}

uint8_t ReadXattr(int folder, const std::string& name) {
  char value[256];
  const ssize_t size = ReadDosAttrib(folder, name, value, sizeof value);
  return size > 0 ? ParseDosAttrib(value, size) : 0;
}

// 0, or -1 with errno.
int WriteAttributes(const Object& object, uint8_t attribute) {
  struct stat info = {};
  if (!object.valid() || object.Stat(info) != 0) return -1;
  const mode_t mode = WithReadOnly(info.st_mode & 07777, (attribute & kAttrReadOnly) != 0);
  if (mode != (info.st_mode & 07777) && object.Chmod(mode) != 0) return -1;
  const uint8_t bits = attribute & kXattrBits;
  int result = 0;
  if (bits == 0) {
    result = object.Remove();
  } else {
    char value[8];
    const int length = snprintf(value, sizeof value, "0x%x", bits) + 1;  // with its NUL
    result = object.Set(value, static_cast<size_t>(length));
  }
  return result != 0 && !Ignorable(errno) ? -1 : 0;
}

}  // namespace

bool HostIsReadOnly(const struct stat& info) noexcept {
  return (info.st_mode & S_IWUSR) == 0;
}

uint8_t HostAttributesAt(const HostFolder& folder, const std::string& name,
                         const struct stat& object, const struct stat& target) noexcept {
  if (S_ISLNK(object.st_mode)) return S_ISDIR(target.st_mode) ? kAttrDirectory : 0;
  uint8_t attribute = 0;
  if (S_ISREG(object.st_mode) && folder.NotedAttributes(name, object, attribute)) return attribute;
  if (S_ISDIR(object.st_mode)) attribute |= kAttrDirectory;
  if (HostIsReadOnly(object)) attribute |= kAttrReadOnly;
  if (S_ISDIR(object.st_mode) || S_ISREG(object.st_mode)) {
    attribute |= ReadXattr(folder.get(), name);
  }
  return attribute;
}

uint8_t HostAttributesOf(const HostPath& path) noexcept {
  return HostAttributesAt(*path.folder, path.name, path.info, path.target);
}

int HostSetAttributesOf(const HostPath& path, uint8_t attribute) {
  switch (path.kind) {
    case HostObject::kFolder:
    case HostObject::kFile: {
      Object object;
      struct stat now = {};
      if (object.Open(path.folder->get(), path.name, path.info, now) != 0) return -1;
      if (S_ISDIR(now.st_mode) || now.st_nlink <= 1) return WriteAttributes(object, attribute);
      // A hard link: the other names keep their attributes.
      HostFd source(object.OpenForReading());
      HostFd own(source.valid() ? HostMakeOwnCopy(*path.folder, path.name, source.get()) : -1);
      if (!own.valid() && (errno == ENOSPC || errno == EDQUOT)) {
        // No room for the copy: the layer keeps the attributes until it can be made, so that
        // the name can still be removed, which needs no copy.
        path.folder->NoteAttributes(path.name, now, attribute);
        return 0;
      }
      if (!own.valid()) return -1;
      return WriteAttributes(Object(own.get()), attribute);
    }
    case HostObject::kLinkInside:
    case HostObject::kLinkOutside:
      // A link has no attributes of its own to set; clearing them asks for nothing.
      if ((attribute & (kAttrReadOnly | kAttrHidden | kAttrSystem)) == 0) return 0;
      errno = EACCES;
      return -1;
    default:
      errno = EACCES;
      return -1;
  }
}

int HostSetAttributesFd(int fd, uint8_t attribute) noexcept {
  return WriteAttributes(Object(fd), attribute);
}

int HostMakeOwnCopy(HostFolder& held, const std::string& name, int source) noexcept {
  const int folder = held.get();
  struct stat info = {};
  if (fstat(source, &info) != 0) return -1;
  static unsigned counter = 0;
  char temporary[48];
  HostFd copy;
  for (int attempt = 0; attempt < 100 && !copy.valid(); ++attempt) {
    // A leading dot: no DOS name, so no search shows it meanwhile.
    snprintf(temporary, sizeof temporary, ".velomar-own-%d-%u", static_cast<int>(getpid()),
             ++counter);
    copy.Reset(openat(folder, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid() && errno != EEXIST) return -1;
  }
  if (!copy.valid()) return -1;
  bool copied = true;
  int copyError = 0;  // what stopped the copy (a full drive: ENOSPC)
  char buffer[65536];
  for (off_t at = 0; copied;) {
    const ssize_t n = pread(source, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      copied = n == 0;
      copyError = errno;
      break;
    }
    for (ssize_t done = 0; done < n && copied;) {
      const ssize_t w = write(copy.get(), buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      copied = w > 0;
      if (!copied) copyError = w < 0 ? errno : ENOSPC;
      done += w > 0 ? w : 0;
    }
    at += n;
  }
  char value[256];
  const ssize_t size = fgetxattr(source, kDosAttribName, value, sizeof value);
  // Attributes and times follow the data where the file system takes them; the data is what
  // must not be lost.
  if (size > 0) (void)fsetxattr(copy.get(), kDosAttribName, value, static_cast<size_t>(size), 0);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  (void)futimens(copy.get(), times);
  if (!copied || fchmod(copy.get(), info.st_mode & 07777) != 0 || HostPayFolderSyncs() != 0 ||
      renameat(folder, temporary, folder, name.c_str()) != 0) {
    const int error = copied ? errno : copyError;
    unlinkat(folder, temporary, 0);
    errno = error;
    return -1;
  }
  uint8_t noted = 0;
  const bool attributesNoted = held.NotedAttributes(name, info, noted);
  held.Changed(name, name);
  if (attributesNoted) (void)WriteAttributes(Object(copy.get()), noted);
  lseek(copy.get(), 0, SEEK_SET);
  return copy.Release();
}

void HostPackDateTime(time_t when, uint16_t* date, uint16_t* time) noexcept {
  struct tm local = {};
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    *date = 1 << 5 | 1;  // 1980-01-01 00:00:00, the first moment DOS can hold
    *time = 0;
    return;
  }
  if (local.tm_year > 207) {  // 2107-12-31 23:59:58, the last
    *date = 127 << 9 | 12 << 5 | 31;
    *time = 23 << 11 | 59 << 5 | 29;
    return;
  }
  *date =
      static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

time_t HostUnpackDateTime(uint16_t date, uint16_t time) noexcept {
  struct tm local = {};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;  // whichever applies on that date
  return mktime(&local);
}
