#include "screen/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/installer_state.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "support/installer_reset.h"
#include "support/program_exit.h"
#include "support/screen_cells.h"
#include "support/test_cases.h"
#include "support/test_front_end.h"

namespace {

class ScreenPrimitives : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    CrtInit();
    Installer.MonoDisplay = mono();
    TestFrontEnd().SetMonochrome(mono());
    FillScreen('.', 0x1E);
  }
  bool mono() const { return GetParam(); }
  uint8_t text() const { return mono() ? 7 : 3; }
  uint8_t bright() const { return mono() ? 15 : 14; }
};

INSTANTIATE_TEST_SUITE_P(Displays, ScreenPrimitives, ::testing::Bool(), DisplayName());

TEST_P(ScreenPrimitives, MapAttr) {
  const struct {
    ScreenAttr code;
    ScreenAttr colour;
    ScreenAttr mono;
  } cases[] = {
      {AttrText, 3, 7}, {AttrBright, 14, 15}, {AttrField, 112, 112}, {7, 7, 7},
      {0, 0, 0},        {130, 130, 130},      {133, 133, 133},       {211, 211, 211},
      {213, 213, 213},  {255, 255, 255},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapAttr(c.code), mono() ? c.mono : c.colour) << "code " << int(c.code);
}

TEST_P(ScreenPrimitives, PutTextRunsOnIntoTheNextRow) {
  ScreenModel expected = Snapshot();
  PutText("ABCDEFGHIJ", 3, 75, AttrBright);
  Put(expected, 3, 75, "ABCDE", bright());
  Put(expected, 4, 0, "FGHIJ", bright());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

TEST_P(ScreenPrimitives, EmptyTextAndZeroCountChangeNothing) {
  const ScreenModel before = Snapshot();
  PutText("", 5, 5, AttrField);
  PaintAttr(0, 5, 5, AttrField);
  DrawTextBox("", 30, 0);  // off the screen: no cell outside the array is touched either
  EXPECT_TRUE(SameScreen(before, Snapshot()));
}

TEST_P(ScreenPrimitives, PutCharGetCellAndPaintAttr) {
  ScreenModel expected = Snapshot();
  PutChar('A', 7, 9, AttrText);
  EXPECT_EQ(GetCell(7, 9), 'A');
  PutChar(0xDB, 24, 79, 0x4F);  // a literal attribute, unchanged
  EXPECT_EQ(GetCell(24, 79), 0xDB);
  Put(expected, 7, 9, "A", text());
  Put(expected, 24, 79, "\xDB", 0x4F);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  // Attributes only, across the row's end; characters stay.
  PaintAttr(4, 7, 78, AttrField);
  for (int c : {78, 79}) expected[7][c].a = 112;
  for (int c : {0, 1}) expected[8][c].a = 112;
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

TEST_P(ScreenPrimitives, DrawBoxWithoutInteriorIsFourCorners) {
  ScreenModel expected = Snapshot();
  DrawBox(4, 6, 0, 0);
  Put(expected, 4, 6, "\xDA\xBF", text());
  Put(expected, 5, 6, "\xC0\xD9", text());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  DrawBox(10, 20, -3, 0);  // a negative height draws top and bottom only
  Put(expected, 10, 20, "\xDA\xBF", text());
  Put(expected, 11, 20, "\xC0\xD9", text());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

TEST_P(ScreenPrimitives, DrawBoxBlanksItsInterior) {
  ScreenModel expected = Snapshot();
  DrawBox(3, 5, 2, 4);
  PutBox(expected, 3, 5, 2, 4, text());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

TEST_P(ScreenPrimitives, DrawTextBox) {
  ScreenModel expected = Snapshot();
  DrawTextBox("", 2, 3);  // 4 columns wide, two blanks inside
  Put(expected, 2, 3, "\xDA\xC4\xC4\xBF", text());
  Put(expected, 3, 3, "\xB3  \xB3", text());
  Put(expected, 4, 3, "\xC0\xC4\xC4\xD9", text());
  DrawTextBox("Hello", 10, 40);
  PutBox(expected, 10, 40, 1, 7, text());
  Put(expected, 11, 42, "Hello", bright());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

TEST_P(ScreenPrimitives, ShowHintLineTogglesAndBlanksToColumn67) {
  // The hint's attributes are real ones on both displays.
  ScreenModel expected = Snapshot();
  ShowHintLine("\x01INSTALLATION: \x01Please wait!");
  Put(expected, 0, 0, "INSTALLATION: ", 14);
  Put(expected, 0, 14, "Please wait!", 3);
  Put(expected, 0, 26, std::string(42, ' '), 7);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  // A shorter hint without toggles: all in 3, and the longer one before it wiped out.
  ShowHintLine("Wait");
  Put(expected, 0, 0, "Wait", 3);
  Put(expected, 0, 4, std::string(64, ' '), 7);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  // The longest hint the installer shows, 52 visible characters.
  ShowHintLine(
      "\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01"
      "ESC\x01-Cancel");
  Put(expected, 0, 0, "RELEASE FILE CORRUPT: F10", 14);
  Put(expected, 0, 25, "-Install anyway, ", 3);
  Put(expected, 0, 42, "ESC", 14);
  Put(expected, 0, 45, "-Cancel", 3);
  Put(expected, 0, 52, std::string(16, ' '), 7);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  // A full hint line leaves column 68 alone; one cell short of it leaves one blank.
  ShowHintLine(std::string(68, 'H').c_str());
  Put(expected, 0, 0, std::string(68, 'H'), 3);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
  ShowHintLine(("\x01" + std::string(67, 'h')).c_str());
  Put(expected, 0, 0, std::string(67, 'h'), 14);
  Put(expected, 0, 67, " ", 7);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
}

// The whole screen as StandardScreen leaves it after this test's calls.
ScreenModel ExpectedStandardScreen(uint8_t text) {
  return StandardScreenModel(Crt.textAttr, text, "SOFTWARE INSTALLATION",
                             "\x01"
                             "ESC\x01-Cancel");
}

TEST_P(ScreenPrimitives, StandardScreen) {
  CursorOn();
  StandardScreen("SOFTWARE INSTALLATION",
                 "\x01"
                 "ESC\x01-Cancel");
  EXPECT_TRUE(SameScreen(ExpectedStandardScreen(text()), Snapshot()));
  EXPECT_EQ(HostCursorShape(), mono() ? 0x1414 : 0x0900);  // hidden
  EXPECT_EQ(Crt.cursorX, 1);                               // the clear screen homed it
  EXPECT_EQ(Crt.cursorY, 1);
}

TEST_P(ScreenPrimitives, ProgressGaugeAndItsFilling) {
  StandardScreen("SOFTWARE INSTALLATION",
                 "\x01"
                 "ESC\x01-Cancel");
  ProgressGauge("INSTALLATION PROGRESS");
  ScreenModel expected = ExpectedStandardScreen(text());
  ASSERT_EQ(std::string(kGaugeScale).size(), 57u);
  PutProgressGauge(expected, "INSTALLATION PROGRESS", text(), bright());
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
  // Each square stands under its scale mark.
  const struct {
    int offset;
    char mark;
  } marks[] = {{0, '0'}, {14, '5'}, {28, '0'}, {42, '5'}, {56, '%'}};
  for (const auto& m : marks) {
    EXPECT_EQ(GetCell(14, 12 + m.offset), m.mark) << m.offset;
    EXPECT_EQ(GetCell(kGaugeRow, kGaugeColumn + m.offset), 0xFE) << m.offset;
  }

  // Filling turns the first n tick cells to the field attribute; the characters stay.
  for (int n : {0, 1, 29, 57}) {
    PaintAttr(static_cast<uint8_t>(n), kGaugeRow, kGaugeColumn, AttrField);
    for (int i = 0; i < n; ++i) expected[kGaugeRow][kGaugeColumn + i].a = 112;
    EXPECT_TRUE(SameScreen(expected, Snapshot())) << "n = " << n;
  }
}

// The gauge's cells for what is left of a whole: work done times 57 div the whole, truncated,
// never outside 0..57, and exact where the 32-bit product would overflow.
TEST(GaugeCells, DoneTimes57DivTotalKeptToTheGauge) {
  const struct {
    int32_t total;
    int64_t remaining;
    int cells;
  } cases[] = {
      {0, 0, 0},                          // nothing to measure
      {0, -5, 0},                         // not even when more than all is done
      {-100, -200, 0},                    // nor with a negative whole
      {1000, 1000, 0},                    // nothing done yet
      {1000, 1500, 0},                    // remaining above the whole
      {1000, INT32_MAX + int64_t{5}, 0},  // far above, past 32 bits
      {1000, 0, 57},                      // all done
      {1000, -1, 57},                     // more than all done
      {1000, -3000000000, 57},            // far more, past 32 bits
      {58, 57, 0},                        // 57 div 58 truncates to 0
      {57, 56, 1},                        // each unit a cell
      {57, 29, 28},
      {57, 1, 56},
      {1000, 982, 1},         // 18 x 57 = 1,026
      {1000, 983, 0},         // 17 x 57 = 969
      {1000, 500, 28},        // half: 28.5 truncated
      {2184980, 2138556, 1},  // release 2208 before its first entry
      {2184980, 1092490, 28},
      {2184980, 38332, 56},
      {2184980, 1, 56},  // one byte short of full
      {2184980, 0, 57},
      {37675151, 1, 56},  // the largest whole the 32-bit product holds
      {40000000, 1, 56},  // past it: 39,999,999 x 57 div 40,000,000
      {40000000, 20000000, 28},
      {INT32_MAX, 1, 56},
      {INT32_MAX, INT32_MAX - int64_t{37675151}, 0},  // 2,147,483,607 / 2,147,483,647
      {INT32_MAX, INT32_MAX - int64_t{37675152}, 1},  // the first cell, past 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GaugeCells(c.total, c.remaining), c.cells)
        << c.total << " with " << c.remaining << " remaining";
  }
}

TEST_P(ScreenPrimitives, CursorShapes) {
  CursorOn();
  EXPECT_EQ(HostCursorShape(), mono() ? 0x0B0D : 0x0607);
  CursorOff();
  EXPECT_EQ(HostCursorShape(), mono() ? 0x1414 : 0x0900);
  CursorOn();
  EXPECT_EQ(HostCursorShape(), mono() ? 0x0B0D : 0x0607);
}

// CancelInstall clears the screen in the attribute it finds (the title banner leaves 0Fh), says
// so on the top row, shows the cursor below it and ends the program with exit code 0.
TEST(CancelInstall, ClearsSaysSoAndEndsWithZero) {
  ResetInstallerForTest();
  CrtInit();
  FillScreen('#', 0x1E);
  CursorOff();
  Crt.textAttr = 0x0F;  // as the title banner leaves it
  EXPECT_EQ(RunToEnd([] { CancelInstall(); }), EndedWith(0));
  EXPECT_EQ(TrimmedRowText(0), "Velomar installation cancelled.");
  // Nothing else on the screen, every cell in 0Fh.
  ScreenModel expected = BlankModel(0x0F);
  Put(expected, 0, 0, "Velomar installation cancelled.", 0x0F);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));
  EXPECT_EQ(HostCursorShape(), 0x0607);
  EXPECT_EQ(Crt.cursorX, 1);
  EXPECT_EQ(Crt.cursorY, 2);
}

}  // namespace
