// Whether the installer accepts a release, from the file's length and what its trailer says: the
// file is TotalLength bytes long, and every entry starts past the header area, has a size of 0
// or more and ends within TotalLength. An entry outside the file would, on an upgrade, have the
// old program files deleted and then garbage extracted, so such a release is refused before
// anything is touched. Start-up refuses on any fault; velomar-release list names it.
#pragma once

#include <cstdint>

#include "payload/release_layout.h"

enum class ReleaseFault : uint8_t {
  kNone,
  kLengthDiffers,        // TotalLength is not the file's length
  kStartsInHeaderArea,   // the entry's offset is below 46,424
  kNegativeSize,         // the entry's size is below 0
  kEndsPastTotalLength,  // the entry's offset plus its size passes TotalLength
};

struct ReleaseVerdict {
  ReleaseFault fault;
  uint8_t entry;  // 1 to 20 for a fault of an entry, else 0
};

// The first fault, the length before the entries and the entries in order, each tested as listed
// above; kNone when there is none. Always inline: start-up asks only whether there is one, and
// the MS-DOS build then keeps nothing of the rest.
[[gnu::always_inline]] inline ReleaseVerdict CheckRelease(int64_t fileLength, int32_t totalLength,
                                                          const EntryPlaces& entries) noexcept {
  if (totalLength != fileLength) return {ReleaseFault::kLengthDiffers, 0};
  for (int i = 0; i < kEntryCount; ++i) {
    const auto entry = static_cast<uint8_t>(i + 1);
    const int32_t offset = entries.offset[i];
    const int32_t size = entries.size[i];
    if (offset < kHeaderAreaLength) return {ReleaseFault::kStartsInHeaderArea, entry};
    if (size < 0) return {ReleaseFault::kNegativeSize, entry};
    // Both are 0 or more here, so that their sum fits in 32 unsigned bits; every end passes a
    // negative TotalLength.
    const uint32_t end = static_cast<uint32_t>(offset) + static_cast<uint32_t>(size);
    if (totalLength < 0 || end > static_cast<uint32_t>(totalLength))
      return {ReleaseFault::kEndsPastTotalLength, entry};
  }
  return {ReleaseFault::kNone, 0};
}
