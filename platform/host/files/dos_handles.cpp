// The handle calls: open, create, close, seek, read, write, file date and time. A process has 20
// handles as on MS-DOS; 0 to 4 are the standard devices (0-2 the host's standard streams, 3 and 4
// AUX and PRN, which the host does not have), so files get 5 and above.
//
// A handle never writes into data that another name shares. Create replaces a symbolic link or a
// hard link in its way with a new file; open reads through them, and the first change through
// the handle (a write, a truncation, a new date) first gives the name a file of its own. A DOS
// device name (NUL, CON, ...) opens a handle that reads nothing and takes every write, as NUL
// does; nothing of that name is made on the host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_services.h"
#include "platform/host/files/disk_sync.h"
#include "platform/host/files/dos_boundary.h"
#include "platform/host/files/file_attributes.h"
#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/files/path_resolution.h"

namespace {

constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;
constexpr int kDeviceFd = -2;  // a handle on a DOS device: no host descriptor

struct HandleSlot {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  // The folder that holds the file's name, which a commit syncs too; and whether the file
  // changed through this handle since its last commit.
  HostFolderRef folder;
  bool changed = false;
  // The data is shared with another name: the folder and name to give a file of their own
  // before the first change.
  HostFolderRef sharedFolder;
  std::string sharedName;
};

struct HandleTable {
  HandleSlot slots[kHandleCount];
  HandleTable() {
    slots[0].fd = 0;
    slots[0].canRead = true;
    slots[1].fd = 1;
    slots[1].canWrite = true;
    slots[2].fd = 2;
    slots[2].canWrite = true;
  }
};

HandleTable handles;

HandleSlot* SlotOf(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount || handles.slots[handle].fd == -1) return nullptr;
  return &handles.slots[handle];
}

int16_t FreeHandle() {
  for (int16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (handles.slots[h].fd == -1) return h;
  }
  return -kDosTooManyOpenFiles;
}

int16_t Install(int fd, bool canRead, bool canWrite, HostFolderRef folder = nullptr,
                bool changed = false) {
  const int16_t handle = FreeHandle();
  if (handle < 0) {
    if (fd >= 0) close(fd);
    return handle;
  }
  HandleSlot& slot = handles.slots[handle];
  slot.fd = fd;
  slot.canRead = canRead;
  slot.canWrite = canWrite;
  slot.folder = std::move(folder);
  slot.changed = changed;
  return handle;
}

// Before the first change through a handle on shared data, the name gets data of its own, and
// the handle moves over to it at the same position. 0, or -1 with errno.
int MakeOwn(HandleSlot& slot) {
  if (slot.sharedFolder == nullptr) return 0;
  const off_t at = lseek(slot.fd, 0, SEEK_CUR);
  const int own = HostMakeOwnCopy(*slot.sharedFolder, slot.sharedName, slot.fd);
  slot.changed = true;
  if (own < 0) return -1;
  close(slot.fd);
  slot.fd = own;
  if (at > 0) lseek(own, at, SEEK_SET);
  slot.sharedFolder.reset();
  slot.sharedName.clear();
  return 0;
}

// Makes name in folder, where nothing of that name is: a descriptor, or -1 with errno (ESTALE:
// something took the name since the chase).
int NewFile(HostFolder& folder, const std::string& name) {
  HostFd fd(HostWithRoom([&] {
    return openat(folder.get(), name.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  }));
  if (!fd.valid()) {
    if (errno == EEXIST) errno = ESTALE;  // made meanwhile
    return -1;
  }
  folder.Changed(std::string(), name);
  return fd.Release();
}

// The name's object goes (a link, or a name whose data another name shares) and a new file
// takes the name.
int ReplaceName(HostFolder& folder, const std::string& name) {
  if (unlinkat(folder.get(), name.c_str(), 0) != 0) return -1;
  folder.Changed(name, std::string());
  return NewFile(folder, name);
}

// An existing file of the name's own, opened without following a link and checked on the
// descriptor (regular, not read-only), emptied through it. One whose data another name shares
// gets a new file in its place.
int EmptyFile(const HostPath& path) {
  HostFolder& folder = *path.folder;
  // O_NONBLOCK: should a pipe take the file's place meanwhile, the open must not wait for it.
  HostFd fd(HostWithRoom([&] {
    return openat(folder.get(), path.name.c_str(),
                  O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  }));
  if (!fd.valid()) {
    if (errno == ELOOP) errno = ESTALE;  // a link took the file's place
    return -1;
  }
  struct stat info = {};
  if (fstat(fd.get(), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) {
    errno = ESTALE;
    return -1;
  }
  if (HostReadOnlyIn(folder, path.name, info)) {
    errno = EACCES;
    return -1;
  }
  if (info.st_nlink > 1) {
    fd.Reset();
    return ReplaceName(folder, path.name);
  }
  if (ftruncate(fd.get(), 0) != 0) return -1;
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

// Makes the file of a chased path anew or empties it, through a descriptor checked to be a
// regular file of its own; a link or a hard link in the way is replaced, never followed. A
// descriptor, or -1 with errno (ESTALE: the name changed since the chase; EACCES: what DOS may
// not replace, a read-only file, a folder or a link to one, a pipe or a device node).
int CreateAt(const HostPath& path) {
  // A name that is there loses its data: the names committed before are on the disk first.
  if (path.kind != HostObject::kMissing && HostPayFolderSyncs() != 0) return -1;
  switch (path.kind) {
    case HostObject::kMissing:
      return NewFile(*path.folder, path.name);
    case HostObject::kFile:
      return EmptyFile(path);
    case HostObject::kLinkInside:
    case HostObject::kLinkOutside:
      if (!S_ISDIR(path.target.st_mode)) return ReplaceName(*path.folder, path.name);
      [[fallthrough]];  // a link to a folder is a folder to DOS
    default:
      errno = EACCES;
      return -1;
  }
}

int16_t Open(const char* name, uint8_t access) {
  const uint8_t mode = access & 0x07;  // sharing (bits 4-6) and inheritance (bit 7) do not apply
  if (mode > 2) return -kDosInvalidAccessCode;
  const bool canRead = mode != 1;
  const bool canWrite = mode != 0;
  const HostSeen* seen = HostTakeFound();
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    // Directories, links that lead out of the drive, and devices or pipes a read could hang on
    // are not files to DOS (the chase refuses them); a device name is the device.
    HostPath path;
    if (HostChase(name, kHostChaseParent | kHostChaseRegular, path,
                  attempt == 0 ? seen : nullptr) != 0) {
      if (errno == ESTALE) continue;  // another file took the name: chase it again
      return HostDosFailure(kDosFileNotFound);
    }
    if (path.kind == HostObject::kDevice) return Install(kDeviceFd, canRead, canWrite);
    // Read-only is decided from the mode bits: the kernel lets root write regardless.
    const bool link = path.kind == HostObject::kLinkInside;
    if (canWrite && !link && HostReadOnlyIn(*path.folder, path.name, path.info)) {
      return -kDosAccessDenied;
    }
    if (FreeHandle() < 0) return -kDosTooManyOpenFiles;
    const bool shared = canWrite && (link || path.info.st_nlink > 1);
    // Shared data is only read through this descriptor; MakeOwn gives a writable one.
    const int flags = shared || !canWrite ? O_RDONLY : canRead ? O_RDWR : O_WRONLY;
    // A file written in place: the names committed before are on the disk first.
    if (canWrite && HostPayFolderSyncs() != 0) return HostDosFailure(kDosAccessDenied);
    HostFd fd(HostReopen(path, flags));
    if (!fd.valid()) {
      if (errno == ESTALE) continue;
      return HostDosFailure(kDosFileNotFound);
    }
    // What the descriptor is decides, not what the name was: a file made read-only meanwhile is
    // refused, and one whose data another name now shares is opened again as shared.
    if (canWrite && !link && HostReadOnlyIn(*path.folder, path.name, path.opened)) {
      return -kDosAccessDenied;
    }
    if (canWrite && !shared && path.opened.st_nlink > 1) continue;
    const int16_t handle =
        Install(fd.Release(), canRead, canWrite, canWrite ? path.folder : nullptr);
    if (handle >= 0 && shared) {
      handles.slots[handle].sharedFolder = path.folder;
      handles.slots[handle].sharedName = path.name;
    }
    return handle;
  }
  return -kDosAccessDenied;
}

int16_t Create(const char* name, uint8_t attribute) {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) return -kDosAccessDenied;
  const HostSeen* seen = HostTakeFound();
  for (int attempt = 0; attempt < kHostResolveAttempts; ++attempt) {
    HostPath path;
    if (HostChase(name, kHostChaseParent | kHostChaseMayBeNew, path,
                  attempt == 0 ? seen : nullptr) != 0) {
      return HostDosFailure(kDosFileNotFound);
    }
    if (path.kind == HostObject::kDevice) return Install(kDeviceFd, true, true);
    if (FreeHandle() < 0) return -kDosTooManyOpenFiles;
    HostFd fd(CreateAt(path));
    if (!fd.valid()) {
      if (errno == ESTALE) continue;
      return HostDosFailure(kDosPathNotFound);
    }
    // One host file for the DOS name: a twin in another case would keep the old bytes.
    HostRemoveTwins(path);
    // As on MS-DOS the new handle stays writable even when the attribute makes the file
    // read-only.
    (void)HostSetAttributesFd(fd.get(), attribute);  // a file system without xattrs keeps none
    return Install(fd.Release(), true, true, path.folder, true);
  }
  return -kDosAccessDenied;
}

}  // namespace

int16_t DosOpen(const char* name, uint8_t access) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return Open(name, access); });
}

int16_t DosCreate(const char* name, uint8_t attribute) noexcept {
  return HostAtBoundary(kHostNoMemory, [&] { return Create(name, attribute); });
}

int16_t DosClose(int16_t handle) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  // What changed and was not committed is for the next reset to sync.
  struct stat info = {};
  if (slot->changed && fstat(slot->fd, &info) == 0) HostNoteUnsyncedFile(info);
  // The standard handles stay with the host; closing them only ends their use here.
  const int result = handle >= kFirstFileHandle && slot->fd >= 0 ? close(slot->fd) : 0;
  const int error = errno;
  *slot = HandleSlot{};
  // The descriptor is gone whatever close says. An interrupted close has lost nothing; any other
  // error (a network drive reports here the writes it could not make: EIO, ENOSPC, EDQUOT) may
  // have lost what was written, and the caller must hear it.
  if (result == 0 || error == EINTR) return 0;
  const int16_t dosError =
      error == EBADF ? int16_t{kDosInvalidHandle} : HostDosError(error, kDosInvalidHandle);
  return static_cast<int16_t>(-dosError);
}

int32_t DosSeek(int16_t handle, int32_t position) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (position < 0) return -kDosInvalidFunction;
  if (slot->fd == kDeviceFd) return 0;
  const off_t at = lseek(slot->fd, position, SEEK_SET);
  if (at < 0) return -HostDosError(errno, kDosInvalidHandle);
  return static_cast<int32_t>(at);
}

int32_t DosRead(int16_t handle, uint16_t count, void* buffer) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (!slot->canRead) return -kDosAccessDenied;
  if (slot->fd == kDeviceFd) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = read(slot->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? done : -HostDosError(errno, kDosAccessDenied);
    if (n == 0 || handle < kFirstFileHandle) {  // end of file; a device returns what it has
      done += static_cast<int32_t>(n);
      break;
    }
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t DosWrite(int16_t handle, uint16_t count, const void* buffer) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (!slot->canWrite) return -kDosAccessDenied;
  if (slot->fd == kDeviceFd) return count;
  if (MakeOwn(*slot) != 0) {
    // A disk too full for the copy takes nothing, as a full disk does.
    return errno == ENOSPC || errno == EDQUOT ? 0 : HostDosFailure(kDosAccessDenied);
  }
  if (handle >= kFirstFileHandle) slot->changed = true;
  if (count == 0) {
    const off_t at = lseek(slot->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(slot->fd, at) != 0) return -HostDosError(errno, kDosAccessDenied);
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = write(slot->fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) break;  // a full disk: a short count
    if (n < 0) return done > 0 ? done : -HostDosError(errno, kDosAccessDenied);
    done += static_cast<int32_t>(n);
  }
  return done;
}

// The file's data and its inode reach the disk; its name, the folder that holds it where the layer
// changed that folder since it was last synced, before the layer's next change that depends on it
// (disk_sync.h).
int16_t DosCommitFile(int16_t handle) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (handle < kFirstFileHandle || slot->fd == kDeviceFd) return 0;
  while (fsync(slot->fd) != 0) {
    if (errno == EINTR) continue;
    // A descriptor that cannot be synced (a pipe, a file system without it) has nothing held.
    if (errno == EINVAL || errno == EROFS) break;
    return static_cast<int16_t>(-HostDosError(errno, kDosInvalidHandle));
  }
  slot->changed = false;
  struct stat info = {};
  if (fstat(slot->fd, &info) == 0) HostNoteSyncedFile(info);
  HostOweFolderSync(slot->folder);
  return 0;
}

int16_t DosGetFileDateTime(int16_t handle, uint16_t* date, uint16_t* time) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (slot->fd == kDeviceFd) {
    HostPackDateTime(0, date, time);
    return 0;
  }
  struct stat info = {};
  if (fstat(slot->fd, &info) != 0) return -kDosInvalidHandle;
  HostPackDateTime(info.st_mtime, date, time);
  return 0;
}

int16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (slot->fd == kDeviceFd) return 0;
  if (MakeOwn(*slot) != 0) return HostDosFailure(kDosAccessDenied);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {HostUnpackDateTime(date, time), 0}};
  slot->changed = true;
  if (futimens(slot->fd, times) != 0) {
    return static_cast<int16_t>(-HostDosError(errno, kDosInvalidHandle));
  }
  return 0;
}

void HostCloseAllFiles() noexcept {
  // A handle that is not open answers with an error, which is all it can say here.
  for (int16_t h = kFirstFileHandle; h < kHandleCount; ++h) (void)DosClose(h);
  handles = HandleTable{};
}
