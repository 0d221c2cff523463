// Folders held open by identity, each with the case-folded index of its names.
//
// A DOS name matches a host name in any case. Looking that up by listing the folder every time
// makes removal quadratic where the host names are lower case (the normal case on Linux), so a
// folder's names are listed once into an index (upper-cased name -> the host names that fold to
// it) that the layer's own changes keep up to date. A name the index holds is taken without a
// look at the folder: the caller's stat of the host name checks it, and one found missing makes
// the next lookup list the folder again. That a name is absent is believed only from an index
// that matches the folder's ctime and mtime and was listed once the folder's last change was old
// enough (kSettled): a change in the same clock tick as an earlier one leaves the times as they
// were. Otherwise the lookup lists the folder again, so a folder changed behind the layer is
// listed anew.
//
// The layer's own changes keep such an index exact where the lookup just before the change, in
// the same folder, found it matching the folder (a create, a new folder or a rename looks for
// its new name first): the index takes the change and the times it gave the folder, so making
// 20 files lists their folder once, not before each file. A folder the layer has just made has
// an exact, empty index. (What another process makes in a folder in the same clock tick as one
// of the layer's own changes there is seen at the next listing: the next search, or a lookup
// after a change made behind the layer.)
//
// A folder of more than kIndexedNames names is not indexed whole, so that memory does not grow
// with the folders an upgrade searches: its index holds only the names looked up (at most
// kLearnedNames of them, each with every host name that folds to it, or none), learned from a
// listing that keeps nothing else, or from the search that delivered the name. A name it has
// not learned is looked for in a listing.
//
// The folders are kept by device and inode, each with one O_PATH descriptor, so that a path
// walked again (DATA\ for every file removed from it) does not open its folders again: a folder
// on the way is taken from here when a stat of its name shows the same identity. A folder has
// one object while anything uses it (the drive table holds its drives' folders and current
// directories among them); the most recent ones stay held when unused, and give their
// descriptors back where the process has none left (HostWithRoom).
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/files/host_fd.h"

// A folder of more names than this keeps only the names looked up in its index (above).
constexpr size_t kIndexedNames = 8192;
constexpr size_t kLearnedNames = 1024;

class HostFolder {
 public:
  HostFolder(HostFd fd, const struct stat& info) : fd_(std::move(fd)), info_(info) {}
  int get() const noexcept { return fd_.get(); }
  dev_t device() const noexcept { return info_.st_dev; }
  ino_t inode() const noexcept { return info_.st_ino; }

  // The host names that fold to the upper-cased name key, in byte order; nullptr when none does
  // (errno ENOENT) or the folder cannot be listed whole (errno from the listing: a listing that
  // breaks off leaves no index). An index that may
  // have missed a change is listed again before it says that none does, unless the caller only
  // asks what the index knows (confirmAbsence false).
  const std::vector<std::string>* NamesFor(const std::string& key, bool confirmAbsence = true);
  // Lists the folder now (a search's listing), renewing the index from it, and gives each host
  // name that may be a DOS name to visit, with its upper-cased form, in the host's order. -1
  // (errno set) when it cannot be listed whole.
  using Visit = std::function<void(const std::string& name, const std::string& key)>;
  int ListNow(const Visit& visit);
  // What a search that listed the folder saw: the one host name that folds to key. A partial
  // index (above) that has not learned key takes it.
  void Learn(const std::string& key, const std::string& name);
  // After a lookup found an indexed name missing: the next lookup lists the folder again.
  void Forget() noexcept { indexed_ = false; }
  // What the layer changed in this folder, so that the index stays current: a name made or
  // removed (either may be empty). The folder then has changes to sync (disk_sync.h).
  void Changed(const std::string& removed, const std::string& added) noexcept;
  // A folder the layer has just made: its index is exact and empty.
  void MadeEmpty() noexcept;
  // Syncs the folder when the layer changed it since its last sync; -1 with errno when that
  // failed (the changes stay to be synced). The readable descriptor that takes (an O_PATH one
  // cannot be synced) stays open for the next sync, until LetGoOfSyncDescriptor.
  int Sync() noexcept;
  bool syncDescriptor() const noexcept { return readable_.valid(); }
  void LetGoOfSyncDescriptor() noexcept { readable_.Reset(); }
  bool unsynced() const noexcept { return unsynced_; }
  // Removes every host name that folds to the same DOS name as name, but name itself when
  // keepName, and folders (never removed here).
  void RemoveTwins(const std::string& name, bool keepName);
  // A file whose data other names share is given data of its own before its attributes change,
  // so that the other names keep theirs. Where the drive has no room for that copy, the layer
  // notes the attributes set for the name (and its inode) here instead: DOS sees them, so a file
  // whose read-only was cleared may be deleted or replaced (neither needs the copy), and the
  // copy made at its first change takes them.
  void NoteAttributes(const std::string& name, const struct stat& info, uint8_t attribute);
  bool NotedAttributes(const std::string& name, const struct stat& info,
                       uint8_t& attribute) const noexcept;
  // For tests: whether the index is built whole, and every host name it holds, sorted.
  bool indexed() const noexcept { return indexed_ && !partial_; }
  std::vector<std::string> IndexedNames() const;

 private:
  using Index = std::unordered_map<std::string, std::vector<std::string>>;
  int Rebuild(const std::string* wanted, const Visit* visit);
  bool Current(const struct stat& now) const noexcept;

  HostFd fd_;
  struct stat info_;  // identity, and the times of the folder when the index last matched it
  bool indexed_ = false;
  // Only learned names are held: a key missing from names_ is not known, one that maps to no
  // host name is known to be absent (as far as the index tells absence).
  bool partial_ = false;
  bool exact_ = false;  // listed once the last change had settled: what it lacks is absent
  // The last lookup found the index exact and matching the folder, and nothing used the index
  // since: a change the layer makes now keeps it exact.
  bool verified_ = false;
  HostFd readable_;        // for Sync
  bool unsynced_ = false;  // changed by the layer since its last sync
  Index names_;
  struct Noted {
    std::string name;
    ino_t inode;
    uint8_t attribute;
  };
  std::vector<Noted> noted_;
};

// Whether a file counts as read-only to DOS: no owner's write permission, unless the layer
// noted other attributes for it (above).
bool HostReadOnlyIn(const HostFolder& folder, const std::string& name,
                    const struct stat& info) noexcept;

using HostFolderRef = std::shared_ptr<HostFolder>;

// The folder of a descriptor just opened, taken over (and closed when the folder is held
// already: the held one is given). nullptr with errno when it cannot be looked at or is no
// folder (ENOTDIR).
HostFolderRef HostFolderAdopt(int fd);
// The folder name in parent, whose stat (not followed) is info, a directory: the held one of that
// identity, or opened now without following a link and checked to be that one. nullptr with
// errno when name is no longer that folder (ESTALE: another folder took it).
HostFolderRef HostFolderAt(const HostFolder& parent, const std::string& name,
                           const struct stat& info);
// For tests: the held folder of that identity, or nullptr.
HostFolderRef HostHeldFolder(dev_t device, ino_t inode);
// Closes the held folders that nothing else uses (a call, a search, a handle, the drive table)
// and that have no changes left to sync, and the descriptors every folder keeps for syncing;
// false when there was none.
bool HostLetGoOfIdleFolders() noexcept;
// Runs open (a call that makes a descriptor: -1 with errno when it fails). Where the process has
// no descriptor left (EMFILE, ENFILE), the idle held folders go and open runs once more, so that
// what the layer keeps for speed never costs a call its descriptor.
template <class Open>
int HostWithRoom(Open open) noexcept(noexcept(open())) {
  const int fd = open();
  if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || !HostLetGoOfIdleFolders()) return fd;
  return open();
}
// The upper-cased form of a name, the index's key.
std::string HostFoldedName(const std::string& name);
// Syncs every live folder that the layer changed since its last sync (the reset, disk_sync.h).
void HostSyncFolders() noexcept;
// Closes every held folder (HostResetDrives).
void HostForgetFolders() noexcept;
