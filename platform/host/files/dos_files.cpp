// The file-system calls: attributes, delete, rename, directories, drives and free space. Each
// acts on the folder and the last name that the chase found, never on a host path.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dos_services.h"
#include "platform/host/files/disk_sync.h"
#include "platform/host/files/dos_boundary.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/file_attributes.h"
#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/files/path_resolution.h"
#include "platform/host/host_settings.h"

namespace {

int DriveIndex(uint8_t drive) {  // 0 the current drive, 1 A:, ...
  return drive == 0 ? HostCurrentDrive() : drive - 1;
}

bool SameFolder(const HostFolder& a, const HostFolder& b) {
  return a.device() == b.device() && a.inode() == b.inode();
}

int16_t GetAttributes(const char* name) {
  HostPath path;
  if (HostChase(name, kHostChaseParent, path, HostTakeFound()) != 0) {
    return HostDosFailure(kDosFileNotFound);
  }
  if (path.kind == HostObject::kLinkOutside) return -kDosAccessDenied;
  // What a search never shows (a device name, a pipe, a socket, a device node, or a link to one)
  // is not there to DOS.
  if (!S_ISREG(path.target.st_mode) && !S_ISDIR(path.target.st_mode)) return -kDosFileNotFound;
  return HostAttributesOf(path);
}

int16_t SetAttributes(const char* name, uint8_t attribute) {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) return -kDosAccessDenied;
  const HostSeen* seen = HostTakeFound();
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    HostPath path;
    if (HostChase(name, kHostChaseParent, path, attempt == 0 ? seen : nullptr) != 0) {
      return HostDosFailure(kDosFileNotFound);
    }
    if (HostSetAttributesOf(path, attribute) == 0) {
      if (!S_ISLNK(path.info.st_mode)) HostNoteUnsyncedFile(path.info);
      return 0;
    }
    if (errno != ESTALE) return HostDosFailure(kDosFileNotFound);
  }
  return -kDosAccessDenied;
}

// Whether DOS may delete what a chased path names (a link that leads out of the drive is only a
// name: it goes).
bool Deletable(const HostPath& path) {
  switch (path.kind) {
    case HostObject::kDevice:
    case HostObject::kFolder:
      return false;
    case HostObject::kLinkInside:
      return !S_ISDIR(path.target.st_mode);  // a folder to DOS
    case HostObject::kFile:
    case HostObject::kOther:
      return !HostReadOnlyIn(*path.folder, path.name, path.info);
    default:
      return true;
  }
}

int16_t Delete(const char* name) {
  const HostSeen* seen = HostTakeFound();
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    HostPath path;
    if (HostChase(name, kHostChaseParent, path, attempt == 0 ? seen : nullptr) != 0) {
      return HostDosFailure(kDosFileNotFound);
    }
    if (!Deletable(path)) return -kDosAccessDenied;
    // The names committed before this one goes are on the disk first (disk_sync.h).
    if (HostPayFolderSyncs() != 0) return HostDosFailure(kDosAccessDenied);
    // Only a name goes: whatever took it meanwhile, no data of another name changes (and a
    // folder is not removed by unlinkat without AT_REMOVEDIR).
    if (unlinkat(path.folder->get(), path.name.c_str(), 0) != 0) {
      if (errno != ENOENT) return HostDosFailure(kDosFileNotFound);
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

// Only the spelling of a name changes: the entry takes the name as given.
int16_t Respell(const HostPath& source, const HostPath& target, const char* to) {
  const char* given = std::strrchr(to, '\\');
  given = given != nullptr ? given + 1 : (to[0] != '\0' && to[1] == ':' ? to + 2 : to);
  const std::string spelled = HostShortForm(given);
  if (spelled == source.name) return 0;
  if (renameat(source.folder->get(), source.name.c_str(), target.folder->get(), spelled.c_str()) !=
      0) {
    return HostDosFailure(kDosFileNotFound);
  }
  source.folder->Changed(source.name, spelled);
  return 0;
}

int16_t Rename(const char* from, const char* to) {
  HostPath source;
  if (HostChase(from, kHostChaseParent, source, HostTakeFound()) != 0) {
    return HostDosFailure(kDosFileNotFound);
  }
  if (source.kind == HostObject::kDevice) return -kDosAccessDenied;
  HostPath target;
  if (HostChase(to, kHostChaseParent | kHostChaseMayBeNew, target) != 0) {
    return HostDosFailure(kDosPathNotFound);
  }
  if (target.drive != source.drive) return -kDosNotSameDevice;
  if (target.kind == HostObject::kDevice) return -kDosAccessDenied;
  // The names committed before this change are on the disk first (disk_sync.h).
  if (HostPayFolderSyncs() != 0) return HostDosFailure(kDosAccessDenied);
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
  if (sameName) return Respell(source, target, to);
  if (renameat2(source.folder->get(), source.name.c_str(), target.folder->get(),
                target.name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) errno = EACCES;
    return HostDosFailure(kDosPathNotFound);
  }
  if (sameFolder) {
    source.folder->Changed(source.name, target.name);
  } else {
    source.folder->Changed(source.name, std::string());
    target.folder->Changed(std::string(), target.name);
  }
  return 0;
}

// A folder just made is held with an empty index: the files an installation then makes in it
// need no listing of it. Where that fails, the folder is listed when it is first used.
void HoldNewFolder(const HostFolder& parent, const std::string& name) noexcept {
  struct stat info = {};
  if (fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  try {
    if (const HostFolderRef made = HostFolderAt(parent, name, info)) made->MadeEmpty();
  } catch (const std::bad_alloc&) {  // the folder stands all the same
  }
}

int16_t MakeDir(const char* name) {
  HostPath path;
  if (HostChase(name, kHostChaseParent | kHostChaseMayBeNew, path, HostTakeFound()) != 0) {
    return HostDosFailure(kDosPathNotFound);
  }
  if (path.kind != HostObject::kMissing) return -kDosAccessDenied;  // a device name too
  if (mkdirat(path.folder->get(), path.name.c_str(), 0777) != 0) {
    return HostDosFailure(kDosPathNotFound);
  }
  path.folder->Changed(std::string(), path.name);
  HoldNewFolder(*path.folder, path.name);
  return 0;
}

int16_t ChangeDir(const char* name) {
  if (name == nullptr || name[0] == '\0') return -kDosPathNotFound;
  HostPath path;
  if (HostChase(name, kHostChaseFolder, path, HostTakeFound()) != 0) {
    return path.kind == HostObject::kLinkOutside ? static_cast<int16_t>(-kDosAccessDenied)
                                                 : HostDosFailure(kDosPathNotFound);
  }
  // The drive's current directory changes; the current drive does not.
  if (HostSetCurrentFolder(path.drive, path.directory, path.names) != 0) {
    return HostDosFailure(kDosPathNotFound);
  }
  return 0;
}

}  // namespace

int16_t DosGetAttributes(const char* name) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return GetAttributes(name); });
}

int16_t DosSetAttributes(const char* name, uint8_t attribute) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return SetAttributes(name, attribute); });
}

int16_t DosDelete(const char* name) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return Delete(name); });
}

int16_t DosRename(const char* from, const char* to) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return Rename(from, to); });
}

int16_t DosMakeDir(const char* name) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return MakeDir(name); });
}

int16_t DosChangeDir(const char* name) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return ChangeDir(name); });
}

void DosSelectDrive(uint8_t drive) noexcept {
  HostSetCurrentDrive(drive);
}

uint8_t DosCurrentDrive() noexcept {
  return static_cast<uint8_t>(HostCurrentDrive());
}

int16_t DosCurrentDir(uint8_t drive, char* buffer64) noexcept {
  const int index = DriveIndex(drive);
  buffer64[0] = '\0';
  if (!HostDriveMapped(index)) return -kDosInvalidDrive;
  return HostAtBoundary(kHostNoMemory, [&] {
    const std::string shown = HostJoinNames(HostCurrentNames(index), '\\', true);
    const size_t length = shown.size() < 63 ? shown.size() : 63;  // kept within 63 by chdir
    std::memcpy(buffer64, shown.data(), length);
    buffer64[length] = '\0';
    return int16_t{0};
  });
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
