// The handle calls: open, create, close, seek, read, write, file date and time. A process has 20
// handles as on MS-DOS; 0 to 4 are the standard devices (0-2 the host's standard streams, 3 and 4
// AUX and PRN, which the host does not have), so files get 5 and above.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/host/files/host_drives.h"

namespace {

constexpr int kHandleCount = 20;
constexpr int kFirstFileHandle = 5;

struct HandleSlot {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
};

struct HandleTable {
  HandleSlot slots[kHandleCount] = {
      {0, true, false}, {1, false, true}, {2, false, true}, {}, {},
  };
};

HandleTable handles;

HandleSlot* SlotOf(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount || handles.slots[handle].fd < 0) return nullptr;
  return &handles.slots[handle];
}

int16_t FreeHandle() {
  for (int16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (handles.slots[h].fd < 0) return h;
  }
  return -kDosTooManyOpenFiles;
}

int16_t Install(int fd, bool canRead, bool canWrite) {
  const int16_t handle = FreeHandle();
  if (handle < 0) {
    close(fd);
    return handle;
  }
  handles.slots[handle] = HandleSlot{fd, canRead, canWrite};
  return handle;
}

}  // namespace

int16_t DosOpen(const char* name, uint8_t access) noexcept {
  const uint8_t mode = access & 0x07;  // sharing (bits 4-6) and inheritance (bit 7) do not apply
  if (mode > 2) return -kDosInvalidAccessCode;
  const bool canRead = mode != 1;
  const bool canWrite = mode != 0;
  HostPath path;
  if (const int16_t error = HostResolve(name, HostLookup::kExisting, path); error != 0) {
    return error;
  }
  if (!path.named) return -kDosPathNotFound;
  // Directories, and devices or pipes a read could hang on, are not files to DOS.
  if (!S_ISREG(path.info.st_mode)) return -kDosAccessDenied;
  // Read-only is decided here from the mode bits: the kernel lets root write regardless.
  if (canWrite && HostIsReadOnly(path.info)) return -kDosAccessDenied;
  if (FreeHandle() < 0) return -kDosTooManyOpenFiles;
  const int flags = (canRead && canWrite) ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
  const int fd = open(path.host.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return static_cast<int16_t>(-HostDosError(errno, kDosFileNotFound));
  return Install(fd, canRead, canWrite);
}

int16_t DosCreate(const char* name, uint8_t attribute) noexcept {
  if ((attribute & (kAttrVolume | kAttrDirectory)) != 0) return -kDosAccessDenied;
  HostPath path;
  if (const int16_t error = HostResolve(name, HostLookup::kMayBeNew, path); error != 0) {
    return error;
  }
  if (!path.named) return -kDosPathNotFound;
  if (path.exists && (!S_ISREG(path.info.st_mode) || HostIsReadOnly(path.info))) {
    return -kDosAccessDenied;
  }
  if (FreeHandle() < 0) return -kDosTooManyOpenFiles;
  const int fd = open(path.host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return static_cast<int16_t>(-HostDosError(errno, kDosPathNotFound));
  // As on MS-DOS the new handle stays writable even when the attribute makes the file read-only.
  (void)HostWriteAttributesFd(fd, attribute);
  return Install(fd, true, true);
}

int16_t DosClose(int16_t handle) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  // The standard handles stay with the host; closing them only ends their use here.
  const int result = handle >= kFirstFileHandle ? close(slot->fd) : 0;
  *slot = HandleSlot{};
  return result == 0 || errno == EINTR ? 0 : static_cast<int16_t>(-kDosInvalidHandle);
}

int32_t DosSeek(int16_t handle, int32_t position) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (position < 0) return -kDosInvalidFunction;
  const off_t at = lseek(slot->fd, position, SEEK_SET);
  if (at < 0) return -HostDosError(errno, kDosInvalidHandle);
  return static_cast<int32_t>(at);
}

int32_t DosRead(int16_t handle, uint16_t count, void* buffer) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  if (!slot->canRead) return -kDosAccessDenied;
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

int16_t DosGetFileDateTime(int16_t handle, uint16_t* date, uint16_t* time) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  struct stat info = {};
  if (fstat(slot->fd, &info) != 0) return -kDosInvalidHandle;
  HostPackDateTime(info.st_mtime, date, time);
  return 0;
}

int16_t DosSetFileDateTime(int16_t handle, uint16_t date, uint16_t time) noexcept {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return -kDosInvalidHandle;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {HostUnpackDateTime(date, time), 0}};
  if (futimens(slot->fd, times) != 0) {
    return static_cast<int16_t>(-HostDosError(errno, kDosInvalidHandle));
  }
  return 0;
}

void HostCloseAllFiles() noexcept {
  for (int16_t h = kFirstFileHandle; h < kHandleCount; ++h) (void)DosClose(h);
  handles = HandleTable{};
}
