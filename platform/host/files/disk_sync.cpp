#include "platform/host/files/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/host/files/host_drives.h"
#include "platform/host/files/host_folders.h"

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

// Files kept by identity: more than an installation writes would mean a program that writes
// many, where one sync of the file system is the cheaper way anyway.
constexpr size_t kUnsyncedFiles = 64;

struct Pending {
  std::vector<FileId> files;
  bool overflow = false;   // more files than kept
  bool elsewhere = false;  // a child program ran
};

Pending pending;

// The folders of committed names not synced yet, each kept open until it is; more than a few:
// each paid at once.
constexpr size_t kOwedFolders = 8;
std::vector<std::shared_ptr<HostFolder>> owed;

// syncfs of the file system a drive's folder is on; false when it cannot be asked.
bool SyncFileSystemOf(int drive) {
  const int root = HostDriveRootFd(drive);
  if (root < 0) return false;
  const int readable = openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return false;
  const bool synced = syncfs(readable) == 0;
  close(readable);
  return synced;
}

}  // namespace

void HostNoteUnsyncedFile(const struct stat& info) noexcept {
  const FileId id{info.st_dev, info.st_ino};
  if (std::find(pending.files.begin(), pending.files.end(), id) != pending.files.end()) return;
  if (pending.files.size() >= kUnsyncedFiles) {
    pending.overflow = true;
    return;
  }
  try {
    pending.files.push_back(id);
  } catch (const std::bad_alloc&) {  // the whole file system instead
    pending.overflow = true;
  }
}

void HostNoteSyncedFile(const struct stat& info) noexcept {
  std::erase(pending.files, FileId{info.st_dev, info.st_ino});
}

void HostNoteChangesElsewhere() noexcept {
  pending.elsewhere = true;
}

void HostOweFolderSync(const std::shared_ptr<HostFolder>& folder) noexcept {
  if (folder == nullptr || !folder->unsynced()) return;
  if (std::find(owed.begin(), owed.end(), folder) != owed.end()) return;
  if (owed.size() < kOwedFolders) {
    try {
      owed.push_back(folder);
      return;
    } catch (const std::bad_alloc&) {  // synced now instead
    }
  }
  (void)folder->Sync();  // a failure stays with the folder, for the reset
}

int HostPayFolderSyncs() noexcept {
  while (!owed.empty()) {
    if (owed.back()->Sync() != 0) return -1;
    owed.pop_back();
  }
  return 0;
}

void HostSyncEverything() noexcept {
  (void)HostPayFolderSyncs();  // what stays owed, the folders' syncs below try again
  owed.clear();
  HostSyncFolders();
  const bool whole = pending.elsewhere || pending.overflow;
  if (!whole && pending.files.empty()) return;
  // Each file system once: of every drive, or of the drives that hold the files noted.
  dev_t synced[kHostDriveCount];
  int syncedCount = 0;
  bool failed = false;
  for (int drive = 0; drive < kHostDriveCount; ++drive) {
    struct stat info = {};
    if (!HostDriveMapped(drive) || fstat(HostDriveRootFd(drive), &info) != 0) continue;
    if (std::find(synced, synced + syncedCount, info.st_dev) != synced + syncedCount) continue;
    const bool holds = std::any_of(pending.files.begin(), pending.files.end(),
                                   [&](const FileId& id) { return id.device == info.st_dev; });
    if (!whole && !holds) continue;
    if (!SyncFileSystemOf(drive)) {
      failed = true;
      continue;
    }
    synced[syncedCount++] = info.st_dev;
  }
  // What could not be synced stays noted for the next reset.
  if (failed) return;
  pending = Pending{};
}
