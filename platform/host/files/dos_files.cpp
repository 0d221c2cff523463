// The file-system calls: attributes, delete, rename, directories, drives and free space; and the
// host forms of DOS attributes and dates that the other DOS service files share.
//
// Hidden, system and archive bits are kept in the extended attribute user.DOSATTRIB as the text
// "0x22" and a NUL, the form Samba and dosemu2 use, so the files look the same through them.
// Where the file system has no extended attributes those bits read as 0 and setting them is
// ignored; read-only and directory still work, as they come from the mode bits.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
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

int DriveIndex(uint8_t drive) {  // 0 the current drive, 1 A:, ...
  return drive == 0 ? HostCurrentDrive() : drive - 1;
}

// Resolves a path that must name an existing entry (not a drive's root).
int16_t ResolveNamed(const char* name, HostPath& path) {
  if (const int16_t error = HostResolve(name, HostLookup::kExisting, path); error != 0) {
    return error;
  }
  return path.named ? 0 : static_cast<int16_t>(-kDosPathNotFound);
}

}  // namespace

bool HostIsReadOnly(const struct stat& info) noexcept {
  return (info.st_mode & S_IWUSR) == 0;
}

uint8_t HostReadAttributes(const std::string& host, const struct stat& info) noexcept {
  uint8_t attribute = 0;
  if (S_ISDIR(info.st_mode)) attribute |= kAttrDirectory;
  if (HostIsReadOnly(info)) attribute |= kAttrReadOnly;
  char value[256];
  const ssize_t size = getxattr(host.c_str(), kDosAttribName, value, sizeof value);
  if (size > 0) attribute |= ParseDosAttrib(value, size);
  return attribute;
}

namespace {

int16_t WriteXattr(int fd, const char* host, uint8_t attribute) {
  const uint8_t bits = attribute & kXattrBits;
  int result = 0;
  if (bits == 0) {
    result = fd >= 0 ? fremovexattr(fd, kDosAttribName) : removexattr(host, kDosAttribName);
  } else {
    char value[8];
    const int length = snprintf(value, sizeof value, "0x%x", bits) + 1;  // with its NUL
    result = fd >= 0 ? fsetxattr(fd, kDosAttribName, value, length, 0)
                     : setxattr(host, kDosAttribName, value, length, 0);
  }
  if (result != 0 && !Ignorable(errno)) return -HostDosError(errno, kDosFileNotFound);
  return 0;
}

}  // namespace

int16_t HostWriteAttributes(const std::string& host, uint8_t attribute) noexcept {
  struct stat info = {};
  if (stat(host.c_str(), &info) != 0) return -HostDosError(errno, kDosFileNotFound);
  const mode_t mode = WithReadOnly(info.st_mode & 07777, (attribute & kAttrReadOnly) != 0);
  if (mode != (info.st_mode & 07777) && chmod(host.c_str(), mode) != 0) {
    return -HostDosError(errno, kDosFileNotFound);
  }
  return WriteXattr(-1, host.c_str(), attribute);
}

int16_t HostWriteAttributesFd(int fd, uint8_t attribute) noexcept {
  struct stat info = {};
  if (fstat(fd, &info) != 0) return -kDosInvalidHandle;
  const mode_t mode = WithReadOnly(info.st_mode & 07777, (attribute & kAttrReadOnly) != 0);
  if (mode != (info.st_mode & 07777) && fchmod(fd, mode) != 0) {
    return -HostDosError(errno, kDosFileNotFound);
  }
  return WriteXattr(fd, nullptr, attribute);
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

int16_t DosGetAttributes(const char* name) noexcept {
  HostPath path;
  if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
  return HostReadAttributes(path.host, path.info);
}

int16_t DosSetAttributes(const char* name, uint8_t attribute) noexcept {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) return -kDosAccessDenied;
  HostPath path;
  if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
  return HostWriteAttributes(path.host, attribute);
}

int16_t DosDelete(const char* name) noexcept {
  HostPath path;
  if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
  if (S_ISDIR(path.info.st_mode) || HostIsReadOnly(path.info)) return -kDosAccessDenied;
  if (unlink(path.host.c_str()) != 0) return -HostDosError(errno, kDosFileNotFound);
  return 0;
}

int16_t DosRename(const char* from, const char* to) noexcept {
  HostPath source;
  if (const int16_t error = ResolveNamed(from, source); error != 0) return error;
  HostPath target;
  const int16_t error = HostResolve(to, HostLookup::kMayBeNew, target);
  if (error == -kDosAccessDenied) return error;
  if (error != 0 || !target.named) return -kDosPathNotFound;
  if (target.drive != source.drive) return -kDosNotSameDevice;
  // A symbolic link moved to another folder would point elsewhere (a relative link that stays
  // inside the drive could lead out of it), so only its name may change.
  struct stat link = {};
  if (lstat(source.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      source.host.substr(0, source.host.rfind('/')) != target.host.substr(0, target.host.rfind('/')))
    return -kDosAccessDenied;
  // The target must not exist, unless it is the source itself under another case.
  const bool sameFile = target.exists && target.info.st_dev == source.info.st_dev &&
                        target.info.st_ino == source.info.st_ino;
  if (target.exists && !sameFile) return -kDosAccessDenied;
  if (sameFile) {
    // Only the spelling changes: the file takes the name as given.
    const char* given = std::strrchr(to, '\\');
    given = given != nullptr ? given + 1 : (to[0] != '\0' && to[1] == ':' ? to + 2 : to);
    const std::string host = target.host.substr(0, target.host.rfind('/') + 1) + given;
    if (rename(source.host.c_str(), host.c_str()) != 0) {
      return -HostDosError(errno, kDosFileNotFound);
    }
    return 0;
  }
  if (renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, target.host.c_str(), RENAME_NOREPLACE) !=
      0) {
    if (errno != EINVAL || rename(source.host.c_str(), target.host.c_str()) != 0) {
      return -HostDosError(errno, kDosPathNotFound);
    }
  }
  return 0;
}

int16_t DosMakeDir(const char* name) noexcept {
  HostPath path;
  if (const int16_t error = HostResolve(name, HostLookup::kMayBeNew, path); error != 0) {
    return error == -kDosFileNotFound ? static_cast<int16_t>(-kDosPathNotFound) : error;
  }
  if (!path.named) return -kDosPathNotFound;
  if (path.exists) return -kDosAccessDenied;
  if (mkdir(path.host.c_str(), 0777) != 0) return -HostDosError(errno, kDosPathNotFound);
  return 0;
}

int16_t DosChangeDir(const char* name) noexcept {
  if (name == nullptr || name[0] == '\0') return -kDosPathNotFound;
  HostPath path;
  const int16_t error = HostResolve(name, HostLookup::kExisting, path);
  if (error == -kDosAccessDenied) return error;
  if (error != 0 || !S_ISDIR(path.info.st_mode)) return -kDosPathNotFound;
  // The drive's current directory changes; the current drive does not.
  return HostSetCurrentNames(path.drive, path.names) ? 0 : static_cast<int16_t>(-kDosPathNotFound);
}

void DosSelectDrive(uint8_t drive) noexcept {
  HostSetCurrentDrive(drive);
}

uint8_t DosCurrentDrive() noexcept {
  return static_cast<uint8_t>(HostCurrentDrive());
}

int16_t DosCurrentDir(uint8_t drive, char* buffer64) noexcept {
  const int index = DriveIndex(drive);
  if (!HostDriveMapped(index)) return -kDosInvalidDrive;
  const std::string shown = HostJoinNames(HostCurrentNames(index), true);
  const size_t length = shown.size() < 63 ? shown.size() : 63;  // kept within 63 by chdir
  std::memcpy(buffer64, shown.data(), length);
  buffer64[length] = '\0';
  return 0;
}

int32_t DosFreeSpace(uint8_t drive) noexcept {
  const int index = DriveIndex(drive);
  if (!HostDriveMapped(index)) return -1;
  struct statvfs info = {};
  if (statvfs(HostDriveFolder(index).c_str(), &info) != 0) return -1;
  // Function 36h counts in 16-bit clusters and cannot report more than this.
  unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  // VELOMAR_FREE_<L> limits what a drive reports, like a quota: a disk that is nearly full can be
  // tried without filling one.
  const char variable[] = {'V', 'E', 'L', 'O', 'M', 'A', 'R', '_', 'F', 'R', 'E', 'E', '_',
                           static_cast<char>('A' + index), '\0'};
  if (const char* limit = std::getenv(variable); limit != nullptr && *limit != '\0') {
    char* end = nullptr;
    const unsigned long long quota = std::strtoull(limit, &end, 10);
    if (*end == '\0' && quota < bytes) bytes = quota;
  }
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}
