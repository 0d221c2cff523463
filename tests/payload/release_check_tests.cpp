// The installer's rule for a release it accepts, on tables of contents made up for each case.
#include "payload/release_check.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "payload/release_2208.h"

namespace {

// Release 2208 as a builder lays it out: the entries one after the other from the header area.
EntryPlaces Release2208Places() {
  EntryPlaces places;
  int32_t offset = kHeaderAreaLength;
  for (int i = 0; i < kEntryCount; ++i) {
    places.size[i] = kRelease2208Files[i].size;
    places.offset[i] = offset;
    offset += places.size[i];
  }
  return places;
}

void ExpectVerdict(const ReleaseVerdict& verdict, ReleaseFault fault, int entry) {
  EXPECT_EQ(verdict.fault, fault);
  EXPECT_EQ(verdict.entry, entry);
}

TEST(ReleaseCheck, AWellBuiltReleaseIsAccepted) {
  ExpectVerdict(CheckRelease(2184980, 2184980, Release2208Places()), ReleaseFault::kNone, 0);
}

// The length is looked at before any entry.
TEST(ReleaseCheck, LengthFirst) {
  EntryPlaces places = Release2208Places();
  places.offset[0] = 0;
  ExpectVerdict(CheckRelease(2184981, 2184980, places), ReleaseFault::kLengthDiffers, 0);
  ExpectVerdict(CheckRelease(2184979, 2184980, places), ReleaseFault::kLengthDiffers, 0);
  // A file longer than 32 bits can count is no TotalLength's length.
  ExpectVerdict(CheckRelease(2184980 + (int64_t{1} << 32), 2184980, Release2208Places()),
                ReleaseFault::kLengthDiffers, 0);
}

TEST(ReleaseCheck, EachRuleOfAnEntry) {
  const struct {
    const char* what;
    int entry;
    int32_t offset, size;
    ReleaseFault fault;
  } cases[] = {
      {"starts on the trailer's last byte", 3, 46423, 10, ReleaseFault::kStartsInHeaderArea},
      {"starts before the file", 3, -1, 10, ReleaseFault::kStartsInHeaderArea},
      {"starts right after the header area", 1, 46424, 0, ReleaseFault::kNone},
      {"is empty at the end", 20, 2184980, 0, ReleaseFault::kNone},
      {"has a negative size", 7, 46424, -1, ReleaseFault::kNegativeSize},
      {"ends on the last byte", 20, 2184980 - 1792, 1792, ReleaseFault::kNone},
      {"ends one byte past it", 20, 2184980 - 1792, 1793, ReleaseFault::kEndsPastTotalLength},
      {"starts past the end", 12, 2184981, 0, ReleaseFault::kEndsPastTotalLength},
      // Offset and size whose sum passes 31 bits.
      {"ends past 2 GiB", 5, INT32_MAX, INT32_MAX, ReleaseFault::kEndsPastTotalLength},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EntryPlaces places = Release2208Places();
    places.offset[c.entry - 1] = c.offset;
    places.size[c.entry - 1] = c.size;
    ExpectVerdict(CheckRelease(2184980, 2184980, places), c.fault,
                  c.fault == ReleaseFault::kNone ? 0 : c.entry);
  }
}

// Entries may overlap or come in any order; only where each lies counts.
TEST(ReleaseCheck, EntriesNeedNotFollowEachOther) {
  EntryPlaces places = Release2208Places();
  for (int i = 0; i < kEntryCount; ++i) places.offset[i] = kHeaderAreaLength;
  ExpectVerdict(CheckRelease(2184980, 2184980, places), ReleaseFault::kNone, 0);
}

// Of two entries that fail, the first is named, with its own reason.
TEST(ReleaseCheck, TheFirstFailingEntry) {
  EntryPlaces places = Release2208Places();
  places.size[8] = -5;
  places.offset[3] = 100;
  ExpectVerdict(CheckRelease(2184980, 2184980, places), ReleaseFault::kStartsInHeaderArea, 4);
  places.offset[3] = Release2208Places().offset[3];
  ExpectVerdict(CheckRelease(2184980, 2184980, places), ReleaseFault::kNegativeSize, 9);
  // Within an entry the start comes before the size.
  places.offset[8] = 0;
  ExpectVerdict(CheckRelease(2184980, 2184980, places), ReleaseFault::kStartsInHeaderArea, 9);
}

// A negative TotalLength that matches the length as a directory entry reads it: every entry
// ends past it.
TEST(ReleaseCheck, NegativeTotalLength) {
  ExpectVerdict(CheckRelease(-2184980, -2184980, Release2208Places()),
                ReleaseFault::kEndsPastTotalLength, 1);
}

}  // namespace
