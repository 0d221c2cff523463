// The listings that directory searches take. MS-DOS keeps a search's position in the caller's
// record; a host folder has no stable position to keep there, so each search lists its folder
// into a table here, and the record only names its slot. A slot holds at most kSnapshotNames
// matching names, the first in the order of the shown names; when they are used up, the folder
// is listed again for the next ones after the last shown, so that a search of a folder of any
// size holds no more (a name made meanwhile that sorts after the last shown is found too, as
// MS-DOS finds an entry added behind a search's position). A slot is freed when its search ends;
// when every slot is taken, the oldest search is forgotten (its next find next ends it), as a DOS
// program that abandons searches expects nothing of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files/host_folders.h"
#include "platform/host/files/path_resolution.h"

struct SnapshotEntry {
  char shown[13];   // the upper-cased 8.3 name that the search delivers
  char host[13];    // the host name it stands for, an 8.3 name as long as shown
  uint16_t folder;  // which of the snapshot's folders holds it
  bool twins;       // other host names in that folder fold to it too
};

constexpr size_t kSnapshotNames = 32768;

struct FindSnapshot {
  uint32_t serial = 0;  // 0 when the slot is free
  int drive = -1;
  // The folder searched, then the folders beside it whose names fold to the same DOS name (Data
  // beside DATA), which are one folder to DOS; held open.
  std::vector<HostFolderRef> folders;
  std::vector<SnapshotEntry> entries;  // sorted by shown name, one entry per shown name
  size_t next = 0;                     // the next entry to look at
  uint8_t attributes = 0;
  char pattern[11] = {};  // padded, as a directory entry holds a name
  // More names matched than entries holds: the next listing takes those after the last entry.
  bool more = false;
};

constexpr int kFindSnapshotSlots = 16;

// A free slot (or the oldest search's), cleared, with a new serial.
FindSnapshot& HostTakeSnapshot() noexcept;
// The snapshot of a search, or nullptr when it ended or was forgotten.
FindSnapshot* HostSnapshotOf(int slot, uint32_t serial) noexcept;
int HostSnapshotSlot(const FindSnapshot& snapshot) noexcept;
void HostFreeSnapshot(FindSnapshot& snapshot) noexcept;
// Frees every slot, and forgets what a search delivered (HostResetDrives).
void HostFreeAllSnapshots() noexcept;

// What the last search step (find first or find next) saw of the entry it delivered, for the one
// call that follows on a path: the delete of what the search found takes that stat for its
// lookup of the name instead of a stat of its own (HostChase's seen), and whatever the call opens
// is checked all the same. Every DOS call on a path takes it, whether its lookup meets that entry
// or not, so that it never serves a call after another one changed the entry. nullptr when no
// step delivered one since it was last taken; what it points to stays until the next step.
void HostNoteFound(const HostFolder& folder, const std::string& name, const struct stat& info,
                   bool twins);
const HostSeen* HostTakeFound() noexcept;
