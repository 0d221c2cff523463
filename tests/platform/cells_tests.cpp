// The screen's cells as one array: the one cell writer that the screen primitives and the crt
// unit share, its rule for cells off the screen, and the frame drawer under both units' boxes.
#include "platform/cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/terminal/host_testing.h"
#include "support/installer_reset.h"
#include "support/screen_cells.h"

namespace {

// Every cell of the screen, row by row.
std::vector<Cell> Screen() {
  std::vector<Cell> cells;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) cells.push_back(CellAt(row, column));
  return cells;
}

class Cells : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    FillScreen('.', 7);
  }
};

constexpr FrameGlyphs kGlyphs = {'1', '2', '3', '4', '5', '6', '7'};

TEST_F(Cells, OnlyCellsOnTheScreenAreTouched) {
  const std::vector<Cell> before = Screen();
  PutCell(-1, 'x', 0x1E);
  PutCell(kScreenCells, 'x', 0x1E);
  EXPECT_EQ(HostCellAccessesOutside(), 0u) << "nothing past the cells is reached";
  EXPECT_TRUE(Screen() == before) << "nor any cell on the screen";
  PutCell(kScreenCells - 1, 'x', 0x1E);
  PutCell(0, 'y', 0x70);
  EXPECT_EQ(HostCellAccessesOutside(), 0u);
  std::vector<Cell> expected = before;
  expected.front() = Cell{'y', 0x70};
  expected.back() = Cell{'x', 0x1E};
  EXPECT_TRUE(Screen() == expected) << "the first and the last cell, and no other";
}

TEST_F(Cells, RowsRunOnIntoTheNext) {
  PutCell(CellIndex(3, 80), 'x', 7);
  EXPECT_EQ(CharAt(4, 0), 'x');
  PutCell(CellIndex(5, -1), 'y', 7);
  EXPECT_EQ(CharAt(4, 79), 'y');
}

TEST_F(Cells, FrameWithAndWithoutItsInterior) {
  for (const bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "blanked" : "kept");
    FillScreen('.', 7);
    DrawFrame(2, 5, 2, 3, kGlyphs, 0x1F, blank);
    EXPECT_EQ(RowText(1, 4, 7), ".......");
    EXPECT_EQ(RowText(2, 4, 7), ".12223.");
    EXPECT_EQ(RowText(3, 4, 7), blank ? ".4   4." : ".4...4.");
    EXPECT_EQ(RowText(4, 4, 7), blank ? ".4   4." : ".4...4.");
    EXPECT_EQ(RowText(5, 4, 7), ".56667.");
    EXPECT_EQ(RowText(6, 4, 7), ".......");
    EXPECT_EQ(AttrAt(3, 5), 0x1F);
    EXPECT_EQ(AttrAt(3, 6), blank ? 0x1F : 7);
  }
}

// No inner rows or columns: the top and bottom lines meet, the corners side by side.
TEST_F(Cells, EmptyFrame) {
  DrawFrame(10, 10, -3, -1, kGlyphs, 7, true);
  EXPECT_EQ(RowText(10, 9, 4), ".13.");
  EXPECT_EQ(RowText(11, 9, 4), ".57.");
  EXPECT_EQ(RowText(12, 9, 4), "....");
}

// A frame that passes the last row writes what lies on the screen and nothing past it.
TEST_F(Cells, FramePastTheEndOfTheScreen) {
  DrawFrame(23, 76, 3, 2, kGlyphs, 7, true);
  EXPECT_EQ(RowText(23, 76, 4), "1223");
  EXPECT_EQ(RowText(24, 76, 4), "4  4");
  EXPECT_EQ(HostCellAccessesOutside(), 0u);
}

}  // namespace
