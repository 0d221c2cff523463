// The layout of the release file as the installer reads it from the HeaderBlock.
#include "payload/release_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

void PutNumber(uint8_t* block, int32_t offset, uint32_t value) {
  for (int k = 0; k < 4; ++k) block[offset + 1 + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Every key lies inside every executable part that can carry it, and keys and trailer never meet.
TEST(ReleaseLayout, KeyPositionsInsideTheExecutable) {
  std::set<int32_t> positions;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const int32_t p = EntryKeyPosition(entry);
    EXPECT_GT(p, 4200) << entry;  // past the start of the launcher's code
    EXPECT_LE(p, kMinExecutableLength) << entry;
    EXPECT_EQ(positions.count(p - 1) + positions.count(p + 1), 0u) << "adjacent keys " << entry;
    positions.insert(p);
  }
  EXPECT_EQ(positions.size(), static_cast<size_t>(kEntryCount));
  EXPECT_GE(TrailerKeyDistance, kTrailerLength);
  // The trailer's key bytes: HeaderBlock elements 46,001 - distance to 46,424 - distance, all in
  // the zero fill of an executable of up to 45,000 bytes.
  EXPECT_GE(kTrailerOffset + 1 - TrailerKeyDistance, 45001);
  EXPECT_LE(kHeaderAreaLength - TrailerKeyDistance, kTrailerOffset);
}

// A trailer scrambled with non-zero keys reads back: numbers little-endian and signed, keys from
// the HeaderBlock, element 0 left alone.
TEST(ReleaseLayout, UnscrambledTrailerFields) {
  uint8_t* block = HeaderBlock();
  std::memset(block, 0, kHeaderBlockSize);
  for (int32_t p = 1; p <= kTrailerOffset; ++p) block[p] = static_cast<uint8_t>(p * 31 + 7);
  SetInstallKind('1');
  PutNumber(block, kTotalLengthField, 2184980);
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    PutNumber(block, kSizeField + 4 * (entry - 1), 1000u * entry);
    PutNumber(block, kOffsetField + 4 * (entry - 1), 46424u + 77u * entry);
  }
  PutNumber(block, kSizeField + 4 * 19, 0x80000000u);  // read as signed
  PutNumber(block, kOffsetField + 4 * 19, 0xFFFFFFFFu);
  uint8_t plain[kTrailerLength];
  std::memcpy(plain, block + kTrailerOffset + 1, kTrailerLength);
  for (int32_t p = kTrailerOffset + 1; p <= kHeaderAreaLength; ++p)
    block[p] ^= block[p - TrailerKeyDistance];
  ASSERT_NE(std::memcmp(plain, block + kTrailerOffset + 1, kTrailerLength), 0);

  UnscrambleTrailer();
  EXPECT_EQ(std::memcmp(plain, block + kTrailerOffset + 1, kTrailerLength), 0);
  EXPECT_EQ(InstallKind(), '1');
  EXPECT_EQ(TrailerTotalLength(), 2184980);
  const struct {
    int entry;
    int32_t size, offset;
  } cases[] = {{1, 1000, 46501}, {7, 7000, 46963}, {19, 19000, 47887}, {20, INT32_MIN, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(EntrySize(c.entry), c.size) << c.entry;
    EXPECT_EQ(EntryOffset(c.entry), c.offset) << c.entry;
  }
  for (int entry = 1; entry <= kEntryCount; ++entry)
    EXPECT_EQ(EntryKey(entry), block[EntryKeyPosition(entry)]) << entry;
}

TEST(ReleaseLayout, BuiltInFileTable) {
  const char* const names[kEntryCount] = {
      "VL.EXE",      "VLUTIL.EXE",  "VL01.158",     "VL02.158",    "VL03.158",
      "VL04.158",    "VL05.158",    "X00.EXE",      "MCFILES.ZIP", "MCFILES.LST",
      "PCFILES.ZIP", "PCFILES.LST", "USA-EAST.COS", "VL-USA.TXT",  "VL-EUR.TXT",
      "VL-AUS.TXT",  "VL-LIC.TXT",  "VLNET.168",    "VLHELP.TXT",  "VLHELP.IDX",
  };
  for (int entry = 1; entry <= kEntryCount; ++entry)
    EXPECT_STREQ(BuiltInFileName(entry), names[entry - 1]) << entry;

  const DateTimeRecord& t = ReleaseTimestamp;
  EXPECT_EQ(t.year, 1994);
  EXPECT_EQ(t.month, 6);
  EXPECT_EQ(t.day, 26);
  EXPECT_EQ(t.hour, 20);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  // The packed forms used when stamping are this record.
  EXPECT_EQ(kReleaseDatePacked, ((t.year - 1980) << 9) | (t.month << 5) | t.day);
  EXPECT_EQ(kReleaseTimePacked, (t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

}  // namespace
