// The file-system calls: attributes, delete, rename, directories, drives and free space. Each
// acts on the folder and the last name that the resolution found, never on a host path.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/host/files/disk_sync.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/file_attributes.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/files/path_resolution.h"
#include "platform/host/host_settings.h"

namespace {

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

bool SameFolder(const HostFolder& a, const HostFolder& b) {
  return a.device() == b.device() && a.inode() == b.inode();
}

}  // namespace

int16_t DosGetAttributes(const char* name) noexcept {
  HostPath path;
  if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
  if (path.kind == HostObject::kLinkOutside) return -kDosAccessDenied;
  // What a search never shows (a device name, a pipe, a socket, a device node, or a link to one)
  // is not there to DOS.
  if (!S_ISREG(path.target.st_mode) && !S_ISDIR(path.target.st_mode)) return -kDosFileNotFound;
  return HostAttributesOf(path);
}

int16_t DosSetAttributes(const char* name, uint8_t attribute) noexcept {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) return -kDosAccessDenied;
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    HostPath path;
    if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
    bool stale = false;
    const int16_t result = HostSetAttributesOf(path, attribute, stale);
    if (result == 0 && !S_ISLNK(path.info.st_mode)) HostNoteUnsyncedFile(path.info);
    if (!stale) return result;
  }
  return -kDosAccessDenied;
}

int16_t DosDelete(const char* name) noexcept {
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    HostPath path;
    if (const int16_t error = ResolveNamed(name, path); error != 0) return error;
    switch (path.kind) {
      case HostObject::kDevice:
      case HostObject::kFolder:
        return -kDosAccessDenied;
      case HostObject::kLinkInside:
        if (S_ISDIR(path.target.st_mode)) return -kDosAccessDenied;  // a folder to DOS
        break;
      case HostObject::kFile:
      case HostObject::kOther:
        if (HostReadOnlyIn(*path.folder, path.name, path.info)) return -kDosAccessDenied;
        break;
      default:  // a link that leads out of the drive: only the link goes
        break;
    }
    // Only a name goes: whatever took it meanwhile, no data of another name changes (and a
    // folder is not removed by unlinkat without AT_REMOVEDIR).
    if (unlinkat(path.folder->get(), path.name.c_str(), 0) != 0) {
      if (errno != ENOENT) return -HostDosError(errno, kDosFileNotFound);
      // Removed meanwhile (after the search that found it, say): another host name of the DOS
      // name may still be there, and goes as well; the lookup again tells.
      path.folder->Changed(path.name, std::string());
      continue;
    }
    path.folder->Changed(path.name, std::string());
    // A file whose last name went has nothing left to sync.
    if (!S_ISDIR(path.info.st_mode) && path.info.st_nlink <= 1) HostNoteSyncedFile(path.info);
    // No host name that DOS would take for the deleted one stays behind.
    HostRemoveTwins(path);
    return 0;
  }
  return -kDosAccessDenied;
}

int16_t DosRename(const char* from, const char* to) noexcept {
  HostPath source;
  if (const int16_t error = ResolveNamed(from, source); error != 0) return error;
  if (source.kind == HostObject::kDevice) return -kDosAccessDenied;
  HostPath target;
  const int16_t error = HostResolve(to, HostLookup::kMayBeNew, target);
  if (error != 0 && error != -kDosFileNotFound) return error;
  if (error != 0 || !target.named) return -kDosPathNotFound;
  if (target.drive != source.drive) return -kDosNotSameDevice;
  if (target.kind == HostObject::kDevice) return -kDosAccessDenied;
  const bool sameFolder = SameFolder(*source.folder, *target.folder);
  // A symbolic link moved to another folder would point elsewhere (a relative link that stays
  // inside the drive could lead out of it), so only its name may change.
  if (S_ISLNK(source.info.st_mode) && !sameFolder) return -kDosAccessDenied;
  // The target must not exist, unless it is the source's own DOS name in another case. Another
  // name of the same file (a hard link) is an existing name like any other.
  const bool exists = target.kind != HostObject::kMissing;
  const bool sameName =
      exists && sameFolder && HostSameIgnoringCase(target.name, source.name.c_str());
  if (exists && !sameName) return -kDosAccessDenied;
  if (sameName) {
    // Only the spelling changes: the entry takes the name as given.
    const char* given = std::strrchr(to, '\\');
    given = given != nullptr ? given + 1 : (to[0] != '\0' && to[1] == ':' ? to + 2 : to);
    const std::string spelled = HostShortForm(given);
    if (spelled == source.name) return 0;
    if (renameat(source.folder->get(), source.name.c_str(), target.folder->get(),
                 spelled.c_str()) != 0) {
      return -HostDosError(errno, kDosFileNotFound);
    }
    source.folder->Changed(source.name, spelled);
    return 0;
  }
  if (renameat2(source.folder->get(), source.name.c_str(), target.folder->get(),
                target.name.c_str(), RENAME_NOREPLACE) != 0) {
    return -HostDosError(errno == EEXIST ? EACCES : errno, kDosPathNotFound);
  }
  source.folder->Changed(source.name, std::string());
  target.folder->Changed(std::string(), target.name);
  return 0;
}

int16_t DosMakeDir(const char* name) noexcept {
  HostPath path;
  if (const int16_t error = HostResolve(name, HostLookup::kMayBeNew, path); error != 0) {
    return error == -kDosFileNotFound ? static_cast<int16_t>(-kDosPathNotFound) : error;
  }
  if (!path.named) return -kDosPathNotFound;
  if (path.kind != HostObject::kMissing) return -kDosAccessDenied;  // a device name too
  if (mkdirat(path.folder->get(), path.name.c_str(), 0777) != 0) {
    return -HostDosError(errno, kDosPathNotFound);
  }
  path.folder->Changed(std::string(), path.name);
  return 0;
}

int16_t DosChangeDir(const char* name) noexcept {
  if (name == nullptr || name[0] == '\0') return -kDosPathNotFound;
  HostPath path;
  const int16_t error = HostResolve(name, HostLookup::kExisting, path);
  if (error != 0 && error != -kDosFileNotFound) return error;
  if (error != 0) return -kDosPathNotFound;
  if (path.kind == HostObject::kLinkOutside) return -kDosAccessDenied;
  const int folder = HostOpenFolder(path);
  if (folder < 0) return HostFaultOr(kDosPathNotFound);
  // The drive's current directory changes; the current drive does not.
  return HostSetCurrentFolder(path.drive, folder, path.names)
             ? 0
             : static_cast<int16_t>(-kDosPathNotFound);
}

void DosSelectDrive(uint8_t drive) noexcept {
  HostSetCurrentDrive(drive);
}

uint8_t DosCurrentDrive() noexcept {
  return static_cast<uint8_t>(HostCurrentDrive());
}

int16_t DosCurrentDir(uint8_t drive, char* buffer64) noexcept {
  const int index = DriveIndex(drive);
  if (!HostDriveMapped(index)) {
    buffer64[0] = '\0';
    return -kDosInvalidDrive;
  }
  const std::string shown = HostJoinNames(HostCurrentNames(index), '\\', true);
  const size_t length = shown.size() < 63 ? shown.size() : 63;  // kept within 63 by chdir
  std::memcpy(buffer64, shown.data(), length);
  buffer64[length] = '\0';
  return 0;
}

// Everything changed reaches the disk: the folders that the layer's creates, renames and deletes
// changed, the files that handles changed without a commit, and what a child program wrote
// (disk_sync.h). As function 0Dh, it reports nothing.
void DosResetDisk() noexcept {
  HostSyncEverything();
}

int32_t DosFreeSpace(uint8_t drive) noexcept {
  const int index = DriveIndex(drive);
  if (!HostDriveMapped(index)) return -1;
  struct statvfs info = {};
  if (fstatvfs(HostDriveRootFd(index), &info) != 0) return -1;
  // Function 36h counts in 16-bit clusters and cannot report more than this.
  unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  // VELOMAR_FREE_<L> limits what a drive reports, like a quota: a disk that is nearly full can be
  // tried without filling one.
  if (uint64_t quota = 0; HostFreeSpaceLimit(index, quota) && quota < bytes) bytes = quota;
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}
