// Directory search (functions 4Eh and 4Fh).
//
// A search sees only host names that fit 8.3 (1-8 characters, optionally a dot and 1-3 more, all
// of them allowed in DOS names) and are no device names, shows them upper-cased, and delivers
// them in the order of those upper-cased names, so every run finds the same first match. Host
// names that differ only in case show once. "." and ".." are not delivered, nor volume labels.
// Find first with no match returns kDosNoMoreFiles (18), as MS-DOS does; a missing directory
// gives kDosPathNotFound (3).
//
// A listing that fails (a read error, no descriptor left) fails find first with its DOS error:
// a folder that cannot be listed is never taken for an empty one.
//
// Find first lists the folder into a snapshot (platform/host/files/find_snapshots.h); find next
// takes the next name of it that still exists, so deleting the entry just found changes nothing
// and a search costs one listing for each 32,768 names it matches.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/files/beneath.h"
#include "platform/host/files/dos_boundary.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/file_attributes.h"
#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/files/path_resolution.h"

namespace {

constexpr uint32_t kFindMagic = 0x53464C56;

// What the record's state holds: which snapshot is this search's.
struct FindState {
  uint32_t magic;
  int32_t slot;
  uint32_t serial;
};
static_assert(sizeof(FindState) <= sizeof(DosFindRecord::state), "the search state must fit");

// Name and extension padded with blanks, as a directory entry holds them.
void Padded(const char* shown, char padded[11]) {
  std::memset(padded, ' ', 11);
  const char* dot = std::strchr(shown, '.');
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - shown) : std::strlen(shown);
  std::memcpy(padded, shown, stem);
  if (dot != nullptr) std::memcpy(padded + 8, dot + 1, std::strlen(dot + 1));
}

// "*" fills the rest of the name or of the extension with "?"; characters past 8 and 3 are
// dropped, as MS-DOS drops them.
void PatternOf(const char* pattern, char padded[11]) {
  std::memset(padded, ' ', 11);
  const char* p = pattern;
  for (int at = 0; *p != '\0' && *p != '.'; ++p) {
    if (*p == '*') {
      while (at < 8) padded[at++] = '?';
    } else if (at < 8) {
      padded[at++] = HostUpper(*p);
    }
  }
  if (*p != '.') return;
  ++p;
  for (int at = 8; *p != '\0' && *p != '.'; ++p) {
    if (*p == '*') {
      while (at < 11) padded[at++] = '?';
    } else if (at < 11) {
      padded[at++] = HostUpper(*p);
    }
  }
}

// A "?" also matches the blank padding, which is how "VL?.EXE" finds VL.EXE and "*.*" finds
// names without an extension.
bool Matches(const char pattern[11], const char* shown) {
  char padded[11];
  Padded(shown, padded);
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != padded[i]) return false;
  }
  return true;
}

// Entries in the order of their shown names, then of their folders and host names.
bool Before(const SnapshotEntry& a, const SnapshotEntry& b) {
  if (const int shown = std::strcmp(a.shown, b.shown); shown != 0) return shown < 0;
  if (a.folder != b.folder) return a.folder < b.folder;
  return std::strcmp(a.host, b.host) < 0;
}

// Of the host names that show alike (sorted by Before), the one that resolving the shown name
// picks: in the first folder that has the name, the same spelling, else the first in byte order.
// Keeps one entry per shown name.
void OnePerShownName(std::vector<SnapshotEntry>& entries) {
  size_t kept = 0;
  for (size_t i = 0; i < entries.size();) {
    size_t end = i + 1;
    while (end < entries.size() && std::strcmp(entries[end].shown, entries[i].shown) == 0) ++end;
    SnapshotEntry chosen = entries[i];
    for (size_t j = i + 1; j < end && entries[j].folder == chosen.folder; ++j) {
      chosen.twins = true;
      if (std::strcmp(entries[j].host, chosen.shown) == 0)
        std::memcpy(chosen.host, chosen.shown, 13);
    }
    entries[kept++] = chosen;
    i = end;
  }
  entries.resize(kept);
}

// The next matching names of the snapshot's folders, at most kSnapshotNames of them, those after
// the last entry delivered, one per shown name (OnePerShownName). While the folders are listed,
// the entries are a heap of the smallest shown names seen, from which the largest goes, with every
// spelling of it, when there are too many: a later listing takes it whole. The listing also renews
// each folder's index, so the deletes that follow need none. 0, or -1 with errno.
int TakeListing(FindSnapshot& snapshot) {
  char after[13] = "";  // the last shown name delivered
  if (!snapshot.entries.empty()) std::memcpy(after, snapshot.entries.back().shown, 13);
  std::vector<SnapshotEntry>& heap = snapshot.entries;
  heap.clear();
  snapshot.next = 0;
  snapshot.more = false;
  char cut[13] = "";  // the smallest shown name left for a later listing
  const auto larger = [](const SnapshotEntry& a, const SnapshotEntry& b) {
    return std::strcmp(a.shown, b.shown) < 0;
  };
  for (size_t which = 0; which < snapshot.folders.size(); ++which) {
    const auto visit = [&](const std::string& name, const std::string& shown) {
      if (!HostIsShortName(shown) || HostIsDeviceName(shown)) return;
      if (after[0] != '\0' && std::strcmp(shown.c_str(), after) <= 0) return;
      if (!Matches(snapshot.pattern, shown.c_str())) return;
      if (cut[0] != '\0' && std::strcmp(shown.c_str(), cut) >= 0) return;
      SnapshotEntry entry = {};
      std::memcpy(entry.shown, shown.c_str(), shown.size() + 1);
      std::memcpy(entry.host, name.c_str(), name.size() + 1);  // as long as shown
      entry.folder = static_cast<uint16_t>(which);
      heap.push_back(entry);
      std::push_heap(heap.begin(), heap.end(), larger);
      if (heap.size() <= kSnapshotNames) return;
      std::memcpy(cut, heap.front().shown, 13);
      while (!heap.empty() && std::strcmp(heap.front().shown, cut) == 0) {
        std::pop_heap(heap.begin(), heap.end(), larger);
        heap.pop_back();
      }
      snapshot.more = true;
    };
    if (snapshot.folders[which]->ListNow(visit) != 0) return -1;
  }
  std::sort(heap.begin(), heap.end(), Before);
  OnePerShownName(heap);
  return 0;
}

// The folder a search lists (the chase's), then each folder beside it whose name folds to the
// same DOS name (in byte order), as the chase looks for a name in them. -1 with errno when a twin
// cannot be opened for a host failure; one that cannot be otherwise is left out.
int FoldersOf(const HostPath& directory, std::vector<HostFolderRef>& folders) {
  folders.push_back(directory.directory);
  if (directory.kind != HostObject::kFolder || directory.name.empty()) return 0;
  const std::vector<std::string>* spellings =
      directory.folder->NamesFor(HostFoldedName(directory.name), false);
  if (spellings == nullptr || spellings->size() < 2) return 0;
  const std::vector<std::string> twins = *spellings;
  for (const std::string& twin : twins) {
    struct stat info = {};
    if (twin == directory.name ||
        fstatat(directory.folder->get(), twin.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode)) {
      continue;
    }
    HostFolderRef other = HostFolderAt(*directory.folder, twin, info);
    if (other == nullptr && HostFault(errno)) return -1;
    if (other != nullptr) folders.push_back(std::move(other));
  }
  return 0;
}

// A link a search lists is shown only when it stays inside the drive: what it leads to.
int FollowEntry(int drive, const HostFolder& folder, const std::string& name, struct stat& target) {
  HostFd followed(HostWithRoom([&] {
    return HostOpenLinkBeneath(HostDriveRootFd(drive), folder.get(), name.c_str(), O_PATH,
                               HostDriveIsHostRoot(drive));
  }));
  return followed.valid() ? fstat(followed.get(), &target) : -1;
}

// The next entry of the snapshot that still exists and that the search attributes admit.
int16_t Deliver(FindSnapshot& snapshot, DosFindRecord* record) {
  const uint8_t excluded = ~snapshot.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  for (;;) {
    if (snapshot.next == snapshot.entries.size()) {
      if (!snapshot.more) break;
      if (TakeListing(snapshot) != 0) {
        const int error = errno;
        HostFreeSnapshot(snapshot);
        return static_cast<int16_t>(-HostDosError(error != 0 ? error : EIO, kDosNoMoreFiles));
      }
      continue;
    }
    const SnapshotEntry& entry = snapshot.entries[snapshot.next++];
    const HostFolder& folder = *snapshot.folders[entry.folder];
    const std::string host = entry.host;  // an 8.3 name: no allocation
    struct stat object = {};
    if (fstatat(folder.get(), host.c_str(), &object, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // deleted meanwhile
    }
    struct stat target = object;
    if (S_ISLNK(object.st_mode) && FollowEntry(snapshot.drive, folder, host, target) != 0) {
      continue;
    }
    if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) continue;
    // A directory entry holds 32 bits of size: a larger file has no entry DOS could show.
    if (S_ISREG(target.st_mode) && target.st_size > static_cast<off_t>(UINT32_MAX)) continue;
    const uint8_t attribute = HostAttributesAt(folder, host, object, target);
    if ((attribute & excluded) != 0) continue;
    record->attribute = attribute;
    HostNoteFound(folder, host, object, entry.twins);
    HostPackDateTime(target.st_mtime, &record->date, &record->time);
    const uint32_t size = S_ISDIR(target.st_mode) ? 0 : static_cast<uint32_t>(target.st_size);
    record->size = static_cast<int32_t>(size);  // as the 32 bits of the entry read
    std::memcpy(record->name, entry.shown, sizeof record->name);
    return 0;
  }
  HostFreeSnapshot(snapshot);
  return -kDosNoMoreFiles;
}

// The search's pattern: the last name of the text. What comes before it names the directory.
int16_t FindFirst(const char* pattern, uint8_t searchAttributes, DosFindRecord* record) {
  const char* base = std::strrchr(pattern, '\\');
  if (base != nullptr) {
    ++base;
  } else {
    base = pattern[0] != '\0' && pattern[1] == ':' ? pattern + 2 : pattern;
  }
  const std::string directoryPart(pattern, base);
  const std::string name(base);
  if (!HostIsDosName(name, true)) {
    const bool onlyDots = !name.empty() && name.find_first_not_of('.') == std::string::npos;
    return onlyDots ? static_cast<int16_t>(-kDosNoMoreFiles)
                    : static_cast<int16_t>(-kDosPathNotFound);
  }
  if (HostIsDeviceName(name)) return -kDosNoMoreFiles;
  HostPath directory;
  std::vector<HostFolderRef> folders;
  if (HostChase(directoryPart.c_str(), kHostChaseFolder, directory, HostTakeFound()) != 0 ||
      FoldersOf(directory, folders) != 0) {
    // A host failure on the way is the search's error; anything else means no such directory.
    const int16_t error = HostDosFailure(kDosFileNotFound);
    const bool missing =
        error == -kDosFileNotFound || error == -kDosPathNotFound || error == -kDosAccessDenied;
    return missing ? static_cast<int16_t>(-kDosPathNotFound) : error;
  }
  if (searchAttributes == kAttrVolume) return -kDosNoMoreFiles;  // a label search finds labels only
  FindSnapshot& snapshot = HostTakeSnapshot();
  snapshot.drive = directory.drive;
  snapshot.attributes = searchAttributes;
  PatternOf(name.c_str(), snapshot.pattern);
  snapshot.folders = std::move(folders);
  if (TakeListing(snapshot) != 0) {
    // A folder one may enter but not read shows nothing; a listing that fails otherwise is the
    // search's error, never an empty folder.
    const int error = errno;
    HostFreeSnapshot(snapshot);
    if (error == EACCES || error == EPERM) return -kDosNoMoreFiles;
    return static_cast<int16_t>(-HostDosError(error != 0 ? error : EIO, kDosPathNotFound));
  }
  const FindState state = {kFindMagic, HostSnapshotSlot(snapshot), snapshot.serial};
  std::memcpy(record->state, &state, sizeof state);
  return Deliver(snapshot, record);
}

}  // namespace

int16_t DosFindFirst(const char* pattern, uint8_t searchAttributes,
                     DosFindRecord* record) noexcept {
  if (pattern == nullptr || record == nullptr) return -kDosPathNotFound;
  std::memset(record->state, 0, sizeof record->state);
  return HostAtBoundary(kHostNoMemory,
                        [&] { return FindFirst(pattern, searchAttributes, record); });
}

int16_t DosFindNext(DosFindRecord* record) noexcept {
  if (record == nullptr) return -kDosNoMoreFiles;
  FindState state;
  std::memcpy(&state, record->state, sizeof state);
  if (state.magic != kFindMagic) return -kDosNoMoreFiles;
  FindSnapshot* snapshot = HostSnapshotOf(state.slot, state.serial);
  if (snapshot == nullptr) return -kDosNoMoreFiles;
  return HostAtBoundary(kHostNoMemory, [&] { return Deliver(*snapshot, record); });
}
