/*
 * Keeps the listings of directory searches in a fixed table and finds them again by slot and
 * serial. A search takes a slot, and later steps must present both numbers, so a slot given to
 * another search no longer answers the earlier one. The table also holds one note of the entry
 * last delivered, which a reader uses up by taking it.
 */
#include "platform/host/files/find_snapshots.h"

namespace {

struct SnapshotTable {
  FindSnapshot slots[kFindSnapshotSlots];
  uint32_t lastSerial = 0;
  HostSeen found;  // of the entry the last step delivered
  bool foundWaiting = false;
};

SnapshotTable table;

}  // namespace

FindSnapshot& HostTakeSnapshot() noexcept {
  int chosen = 0;
  for (int i = 0; i < kFindSnapshotSlots; ++i) {
    if (table.slots[i].serial == 0) {
      chosen = i;
      break;
    }
    if (table.slots[i].serial < table.slots[chosen].serial) chosen = i;
  }
  FindSnapshot& slot = table.slots[chosen];
  HostFreeSnapshot(slot);
  slot.serial = ++table.lastSerial;
  // Wraps early so that the next serial is 1, since 0 marks a free slot.
  if (table.lastSerial == UINT32_MAX) table.lastSerial = 0;
  return slot;
}

FindSnapshot* HostSnapshotOf(int slot, uint32_t serial) noexcept {
  if (slot < 0 || slot >= kFindSnapshotSlots || serial == 0) return nullptr;
  FindSnapshot& snapshot = table.slots[slot];
  return snapshot.serial == serial ? &snapshot : nullptr;
}

int HostSnapshotSlot(const FindSnapshot& snapshot) noexcept {
  return static_cast<int>(&snapshot - table.slots);
}

void HostFreeSnapshot(FindSnapshot& snapshot) noexcept {
  snapshot.serial = 0;
  snapshot.drive = -1;
  snapshot.folders.clear();
  snapshot.entries.clear();
  // clear() alone would keep the capacity, which a full listing leaves at 32768 entries.
  snapshot.entries.shrink_to_fit();
  snapshot.next = 0;
  snapshot.attributes = 0;
  snapshot.more = false;
}

void HostFreeAllSnapshots() noexcept {
  for (FindSnapshot& snapshot : table.slots) HostFreeSnapshot(snapshot);
  table.foundWaiting = false;
}

void HostNoteFound(const HostFolder& folder, const std::string& name, const struct stat& info,
                   bool twins) {
  // Lowered until every field is written, so an exception midway leaves no half-filled note to
  // take.
  table.foundWaiting = false;
  table.found.name = name;  // an 8.3 name: no allocation
  table.found.device = folder.device();
  table.found.inode = folder.inode();
  table.found.info = info;
  table.found.twins = twins;
  table.foundWaiting = true;
}

const HostSeen* HostTakeFound() noexcept {
  if (!table.foundWaiting) return nullptr;
  table.foundWaiting = false;
  return &table.found;
}
