// The host's video memory: the 4,000 bytes of the cells, and the accesses past them, which change
// nothing and are counted as the caller's fault.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "support/installer_reset.h"

namespace {

// Checks the cell memory at its edges: each test starts from a reset, goes through VideoWrite and
// VideoRead, then asks HostCellAccessesOutside for a count that builds up until the next reset.
class VideoMemory : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallerForTest(); }
};

TEST_F(VideoMemory, TheCellsReadBackWhatWasWritten) {
  EXPECT_EQ(VideoRead(0), ' ');
  EXPECT_EQ(VideoRead(1), 7) << "blank in attribute 7 at first";
  VideoWrite(kVideoBytes - 2, 'Z');
  VideoWrite(kVideoBytes - 1, 0x4F);
  EXPECT_EQ(VideoRead(kVideoBytes - 2), 'Z');
  EXPECT_EQ(VideoRead(kVideoBytes - 1), 0x4F);
  EXPECT_EQ(HostCellAccessesOutside(), 0u) << "the last cell is still on the screen";
}

TEST_F(VideoMemory, AccessesPastTheCellsChangeNothingAndAreCountedFromTheFirst) {
  VideoWrite(kVideoBytes, 'X');
  EXPECT_EQ(VideoRead(kVideoBytes + 7), 0);
  VideoWrite(0xFFFF, 'Y');
  uint16_t first = 0;
  // The read counts like the two writes: offsets 4000, 4007 and 65535 make three.
  EXPECT_EQ(HostCellAccessesOutside(&first), 3u);
  EXPECT_EQ(first, kVideoBytes);
  // Every cell is checked because a stray write could land anywhere: 65535 wrapped modulo 4000
  // would change byte 1535, an attribute.
  for (uint16_t offset = 0; offset < kVideoBytes; offset += 2) {
    ASSERT_EQ(VideoRead(offset), ' ') << offset;
    ASSERT_EQ(VideoRead(offset + 1), 7) << offset;
  }
  HostResetScreen();
  EXPECT_EQ(HostCellAccessesOutside(&first), 0u) << "a reset starts the count again";
}

}  // namespace
