// The crt unit on the in-memory cells: windows, frames, cursor movement, line deletion, the
// writes, colours, keyboard stuffing and the console driver.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "support/installer_reset.h"
#include "support/screen_cells.h"
#include "support/test_front_end.h"

namespace {

// Every cell gets a character and attribute of its own position, so that moved and untouched
// cells can be told apart.
void FillWithPositions() {
  // Rows 0 to 24 give the letters A to Y and the columns repeat the attributes 1 to 8, so row 3,
  // column 10 holds D in attribute 3. A line moved up or down shows in its letter. A sideways
  // shift shows in the attribute, unless it is a multiple of 8 columns.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      SetCell(row, column, static_cast<uint8_t>('A' + row), static_cast<uint8_t>(column % 8 + 1));
}

class CrtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    // Must follow the reset: CrtInit takes its attribute and cursor from the screen as it stands,
    // so each test starts at position 1,1 with attribute 7 and the whole screen as its window.
    CrtInit();
  }
};

TEST_F(CrtTest, InitTakesTheAttributeUnderTheCursorAndTheAdapterFromTheBios) {
  SetCell(6, 11, 'x', 0x1E);
  // The BIOS counts rows and columns from 0, the Crt fields from 1: row 6, column 11 becomes
  // cursorY 7, cursorX 12.
  BiosSetCursorPosition(6, 11);
  CrtInit();
  EXPECT_EQ(Crt.textAttr, 0x1E);
  EXPECT_EQ(Crt.cursorX, 12);
  EXPECT_EQ(Crt.cursorY, 7);
  EXPECT_EQ(Crt.currentDisplay, kAdapterVga);
  EXPECT_EQ(Crt.windowLeft, 1);
  EXPECT_EQ(Crt.windowBottom, 25);

  ResetInstallerForTest();
  TestFrontEnd().SetMonochrome(true);
  CrtInit();
  EXPECT_EQ(Crt.textAttr, 7) << "a fresh screen is blank in attribute 7";
  EXPECT_EQ(Crt.currentDisplay, kAdapterMonochrome);
  EXPECT_EQ(Crt.cursorX, 1);
  EXPECT_EQ(Crt.cursorY, 1);
}

TEST_F(CrtTest, ClearScreenBlanksOnlyTheWindowAndHomesTheCursor) {
  FillWithPositions();
  CrtWindow(5, 4, 75, 20);
  Crt.textAttr = 0x70;
  CrtClearScreen();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // CrtWindow takes columns before rows, counted from 1 with both ends included, so 5,4 to
      // 75,20 covers rows 3 to 19 and columns 4 to 74 here. Attribute 0x70 is not among the fill's
      // 1 to 8, so a cell cleared by mistake shows in its attribute too.
      const bool inside = row >= 3 && row <= 19 && column >= 4 && column <= 74;
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      EXPECT_EQ(CharAt(row, column), inside ? ' ' : 'A' + row);
      EXPECT_EQ(AttrAt(row, column), inside ? 0x70 : column % 8 + 1);
    }
  }
  EXPECT_EQ(Crt.cursorX, 5);
  EXPECT_EQ(Crt.cursorY, 4);
  EXPECT_EQ(HostCursorRow(), 3);
  EXPECT_EQ(HostCursorColumn(), 4);
}

TEST_F(CrtTest, WindowTakesValidRectanglesAndIgnoresOthers) {
  struct Case {
    int x1, y1, x2, y2;
    bool taken;
  };
  // A window of one cell is the smallest that is taken. Each refused rectangle breaks a single
  // limit by one: an edge off the 80 by 25 screen, or a right or bottom edge just before its
  // opposite.
  const Case cases[] = {
      {5, 4, 75, 20, true},  {1, 1, 80, 25, true},  {7, 7, 7, 7, true},
      {0, 1, 80, 25, false}, {1, 0, 80, 25, false}, {1, 1, 81, 25, false},
      {1, 1, 80, 26, false}, {10, 5, 9, 5, false},  {10, 5, 10, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    ResetInstallerForTest();
    CrtWindow(2, 2, 70, 20);
    // Position 3,3 in a window that starts at 2,2 is screen position 4,4. It is neither the
    // window's home nor the screen's, so a refused call that still homed the cursor would be
    // noticed.
    CrtGotoXY(3, 3);
    CrtWindow(c.x1, c.y1, c.x2, c.y2);
    if (c.taken) {
      EXPECT_EQ(Crt.windowLeft, c.x1);
      EXPECT_EQ(Crt.windowTop, c.y1);
      EXPECT_EQ(Crt.windowRight, c.x2);
      EXPECT_EQ(Crt.windowBottom, c.y2);
      EXPECT_EQ(Crt.cursorX, c.x1);
      EXPECT_EQ(Crt.cursorY, c.y1);
    } else {
      EXPECT_EQ(Crt.windowLeft, 2);
      EXPECT_EQ(Crt.windowRight, 70);
      EXPECT_EQ(Crt.cursorX, 4) << "the cursor stays";
      EXPECT_EQ(Crt.cursorY, 4);
    }
  }
}

TEST_F(CrtTest, FramedWindowDrawsTheFrameAndCentresTheHeaderLeavingTheInsideAlone) {
  FillWithPositions();
  CrtWindow(5, 4, 75, 20);
  // The frame's corners are screen positions, not relative to the window just set: x1 = 6 lands in
  // column 5 counted from 0. Taken relative to the window's left edge of 5 it would land in column
  // 9.
  CrtFramedWindow(6, 4, 74, 20, 0x70, 0x1F, Text("AB"));
  // Corners ╒ ╕ ╘ ╛, ═ along top and bottom, │ down the sides (screen rows 3 and 19, columns 5
  // and 73 counted from 0).
  EXPECT_EQ(CharAt(3, 5), 0xD5);
  EXPECT_EQ(CharAt(3, 73), 0xB8);
  EXPECT_EQ(CharAt(19, 5), 0xD4);
  EXPECT_EQ(CharAt(19, 73), 0xBE);
  for (int column = 6; column < 73; ++column) {
    // The header covers these two columns of the top line: the inner part starts in column 6, and
    // 6 + 32 = 38. Of the 65 columns left over, the odd one goes after the header.
    if (column == 38 || column == 39) continue;
    EXPECT_EQ(CharAt(3, column), 0xCD) << column;
    EXPECT_EQ(CharAt(19, column), 0xCD) << column;
    EXPECT_EQ(AttrAt(19, column), 0x70) << column;
  }
  for (int row = 4; row < 19; ++row) {
    EXPECT_EQ(CharAt(row, 5), 0xB3);
    EXPECT_EQ(CharAt(row, 73), 0xB3);
    EXPECT_EQ(CharAt(row, 6), 'A' + row) << "the inside is not touched";
    EXPECT_EQ(CharAt(row, 4), 'A' + row) << "nor the outside";
  }
  // 67 inner columns, a header of 2: 32 frame cells before it.
  EXPECT_EQ(RowText(3, 38, 2), "AB");
  EXPECT_EQ(AttrAt(3, 38), 0x1F);
  EXPECT_EQ(AttrAt(3, 37), 0x70);
  EXPECT_EQ(Crt.windowLeft, 5) << "the window does not change";
  EXPECT_EQ(Crt.windowRight, 75);
}

TEST_F(CrtTest, FramedWindowCutsTheHeaderToTheInnerWidth) {
  struct Case {
    const char* header;
    int x1, x2;
    const char* topRow;  // columns x1 to x2, ╒ as '<', ═ as '=', ╕ as '>'
  };
  // The inner width is x2 - x1 - 1: 3 columns for 1 to 5, which cuts ABCDE to ABC, and none for 10
  // to 11, which leaves only the corners. With AB one column is left over, and it goes to the
  // right.
  const Case cases[] = {
      {"ABCDE", 1, 5, "<ABC>"},
      {"AB", 1, 5, "<AB=>"},
      {"", 1, 5, "<===>"},
      {"X", 10, 11, "<>"},
  };
  for (const Case& c : cases) {
    ResetInstallerForTest();
    CrtFramedWindow(c.x1, 2, c.x2, 4, 7, 7, Text(c.header));
    std::string top;
    for (int column = c.x1 - 1; column < c.x2; ++column) {
      const uint8_t ch = CharAt(1, column);
      top += ch == 0xD5 ? '<' : ch == 0xB8 ? '>' : ch == 0xCD ? '=' : static_cast<char>(ch);
    }
    EXPECT_EQ(top, c.topRow) << c.header;
  }
}

TEST_F(CrtTest, GotoXYIsWindowRelativeAndIgnoresPositionsOutsideIt) {
  struct Case {
    int x, y;
    int column, row;  // where the cursor ends, 1-based screen position
  };
  // The window is 11 columns by 6 rows, so 11,6 is its last position, at 20,10 on the screen. With
  // x = 12 or y = 7, or a 0 in either, the cursor has to stay at 12,6.
  const Case cases[] = {
      {1, 1, 10, 5}, {11, 6, 20, 10}, {3, 2, 12, 6}, {12, 1, 12, 6},
      {1, 7, 12, 6}, {0, 1, 12, 6},   {1, 0, 12, 6},
  };
  CrtWindow(10, 5, 20, 10);
  CrtGotoXY(3, 2);
  for (const Case& c : cases) {
    CrtGotoXY(c.x, c.y);
    EXPECT_EQ(Crt.cursorX, c.column) << c.x << "," << c.y;
    EXPECT_EQ(Crt.cursorY, c.row) << c.x << "," << c.y;
    EXPECT_EQ(HostCursorColumn(), Crt.cursorX - 1) << "the BIOS cursor follows";
    EXPECT_EQ(HostCursorRow(), Crt.cursorY - 1);
    // Back to 3,2, screen position 12,6, so that each ignored position is judged from the same
    // known place.
    CrtGotoXY(3, 2);
  }
  CrtGotoXYAbs(1, 23);
  EXPECT_EQ(Crt.cursorX, 1);
  EXPECT_EQ(Crt.cursorY, 23) << "absolute positions ignore the window";
  EXPECT_EQ(HostCursorRow(), 22);
  // Row 1 is valid by itself, but the bad column rejects the whole position, so the row stays at
  // 23 too.
  CrtGotoXYAbs(81, 1);
  EXPECT_EQ(Crt.cursorY, 23) << "off the screen: the cursor stays";
}

TEST_F(CrtTest, DelLineMovesTheLinesBelowUpAndBlanksTheBottomInTheTextAttribute) {
  FillWithPositions();
  Crt.textAttr = 0x1E;
  CrtGotoXYAbs(1, 19);
  for (int i = 0; i < 4; ++i) CrtDelLine();
  for (int row = 0; row < 18; ++row) EXPECT_EQ(CharAt(row, 0), 'A' + row);
  for (int row = 18; row < 21; ++row) EXPECT_EQ(CharAt(row, 40), 'A' + row + 4) << row;
  for (int row = 21; row < 25; ++row) {
    EXPECT_EQ(CharAt(row, 0), ' ') << row;
    EXPECT_EQ(AttrAt(row, 79), 0x1E) << row;
  }
  EXPECT_EQ(Crt.cursorY, 19) << "the cursor stays";

  // On the bottom line of a window, only that line, and only inside the window.
  FillWithPositions();
  CrtWindow(5, 4, 75, 20);
  // The window is 20 - 4 + 1 = 17 lines high, so this is its bottom line, row 19 counted from 0.
  // With nothing below it to move up, the line is only blanked.
  CrtGotoXY(1, 17);
  CrtDelLine();
  EXPECT_EQ(CharAt(19, 4), ' ');
  EXPECT_EQ(CharAt(19, 3), 'A' + 19);
  EXPECT_EQ(CharAt(19, 75), 'A' + 19);
  EXPECT_EQ(CharAt(18, 4), 'A' + 18);
  EXPECT_EQ(CharAt(20, 4), 'A' + 20);
}

TEST_F(CrtTest, FastWriteWritesControlCharactersWrapsRowsAndLeavesTheCursor) {
  CrtGotoXYAbs(3, 3);
  // The literal is split because a hex escape takes every hex digit that follows, and A to F would
  // be read as part of \x0D. Row comes before column here, unlike in CrtGotoXYAbs. From column 76
  // five cells are left in the row, so the three control characters and AB fit there and CDEFG
  // goes on in the next.
  CrtFastWrite(Text("\x01\x07\x0D"
                    "ABCDEFG"),
               1, 76, 0x4F);
  EXPECT_EQ(RowText(0, 75, 5), std::string("\x01\x07\x0D"
                                           "AB"));
  EXPECT_EQ(RowText(1, 0, 5), "CDEFG");
  EXPECT_EQ(AttrAt(1, 4), 0x4F);
  EXPECT_EQ(AttrAt(1, 5), 7);
  EXPECT_EQ(Crt.cursorX, 3);
  EXPECT_EQ(TestFrontEnd().Bells(), 0) << "BEL in a fast write is a glyph, not the bell";
  // Nothing is written past the end of the screen.
  CrtFastWrite(Text("XYZ"), 25, 79, 0x0F);
  EXPECT_EQ(RowText(24, 78, 2), "XY");
}

TEST_F(CrtTest, FlexWriteTogglesAttributesWithoutTakingCells) {
  const uint8_t attrs[4] = {3, 14, 0x1F, 0x70};
  struct Case {
    const char* text;
    const char* cells;
    const char* attrCodes;  // '0' to '3' for attrs[n], one per cell
  };
  // Text starts in attrs[0]. The character \x01, \x02 or \x03 switches to attrs[1], attrs[2] or
  // attrs[3], and the same character again switches back to attrs[0]. In the third case a, b and c
  // therefore come out in codes 0, 2 and 3.
  const Case cases[] = {
      {"\x01INSTALLATION: \x01Please wait!", "INSTALLATION: Please wait!",
       "11111111111111000000000000"},
      {"ab\x01"
       "cd\x01"
       "ef",
       "abcdef", "001100"},
      {"a\x02"
       "b\x02\x03"
       "c\x03",
       "abc", "023"},
      {"plain", "plain", "00000"},
  };
  for (const Case& c : cases) {
    ResetInstallerForTest();
    CrtFlexWrite(Text(c.text), 1, 1, attrs);
    const std::string cells = c.cells;
    EXPECT_EQ(RowText(0, 0, static_cast<int>(cells.size())), cells);
    EXPECT_EQ(CharAt(0, static_cast<int>(cells.size())), ' ') << "toggles take no cell";
    for (size_t i = 0; i < cells.size(); ++i)
      EXPECT_EQ(AttrAt(0, static_cast<int>(i)), attrs[c.attrCodes[i] - '0']) << c.cells << " " << i;
  }
}

TEST_F(CrtTest, TextColorSetsTheForegroundKeepsTheBackgroundAndBlinksFrom16) {
  struct Case {
    uint8_t before, colour, after;
  };
  // Bits 4 to 6, the background, are kept. The blink bit is set anew by each call: colour 3 clears
  // it from 0x97, giving 0x13, while colour 20 is 4 plus blink and turns 0x17 into 0x94.
  const Case cases[] = {
      {0x17, 4, 0x14},  {0x97, 3, 0x13}, {0x17, 20, 0x94},
      {0x70, 31, 0xFF}, {0x0F, 0, 0x00}, {0x4E, 15, 0x4F},
  };
  for (const Case& c : cases) {
    Crt.textAttr = c.before;
    CrtTextColor(c.colour);
    EXPECT_EQ(Crt.textAttr, c.after) << int(c.before) << " " << int(c.colour);
  }
}

TEST_F(CrtTest, MapColorKeepsColourAttributesAndGivesMonochromeLookAlikes) {
  struct Case {
    uint8_t attr, colour, monochrome;
  };
  // In monochrome, the cases with a background other than black become reverse video, 0x70. On
  // black, the foregrounds 9, 14 and 15 become bright white and 3 becomes plain 7. Blink is
  // carried over: 0xC7 is blink on background 4 and gives 0xF0.
  const Case cases[] = {
      {0x70, 0x70, 0x70}, {0x0F, 0x0F, 0x0F}, {0x0E, 0x0E, 0x0F}, {0x03, 0x03, 0x07},
      {0x71, 0x71, 0x70}, {0x1F, 0x1F, 0x70}, {0x07, 0x07, 0x07}, {0x00, 0x00, 0x00},
      {0x8E, 0x8E, 0x8F}, {0xC7, 0xC7, 0xF0}, {0x09, 0x09, 0x0F},
  };
  for (const Case& c : cases) {
    TestFrontEnd().SetMonochrome(false);
    EXPECT_EQ(CrtMapColor(c.attr), c.colour) << int(c.attr);
    // CrtInit is not called after the switch, so the mapping has to follow the adapter as it is at
    // the time of the call.
    TestFrontEnd().SetMonochrome(true);
    EXPECT_EQ(CrtMapColor(c.attr), c.monochrome) << int(c.attr);
  }
}

TEST_F(CrtTest, SetBorderTakesTheBackgroundOnColourAdaptersOnly) {
  // The border colour is the attribute's background: 5 from 0x5F. It is set back to 0 below, so
  // that a 3 taken from 0x30 on the monochrome adapter would show.
  CrtSetBorder(0x5F);
  EXPECT_EQ(HostBorderColour(), 5);
  CrtSetBorder(0x00);
  EXPECT_EQ(HostBorderColour(), 0);
  TestFrontEnd().SetMonochrome(true);
  CrtInit();
  CrtSetBorder(0x30);
  EXPECT_EQ(HostBorderColour(), 0) << "a monochrome adapter has no border colour";
}

TEST_F(CrtTest, StuffKeyboardPutsUpTo16CharactersWithScanCode0AndDropsWhatDoesNotFit) {
  CrtStuffKeyboard(Text("VL\r"));
  // Each key is a 16-bit word with the scan code in the high byte. With scan code 0 the word
  // equals the character itself.
  EXPECT_EQ(HostStuffedKeys(), (std::vector<uint16_t>{'V', 'L', 13}));

  ResetInstallerForTest();
  CrtStuffKeyboard(Text("ABCDEFGHIJKLMNOPQRST"));
  // The BIOS keyboard buffer has 16 slots but holds 15 keys, because one slot stays free to tell a
  // full buffer from an empty one.
  EXPECT_EQ(HostStuffedText(), "ABCDEFGHIJKLMNO") << "15 fit in the buffer";

  ResetInstallerForTest();
  CrtStuffKeyboard(Text("0123456789ABC"));
  // 13 keys are waiting, so there is room for two more: V and L go in and the carriage return is
  // lost.
  CrtStuffKeyboard(Text("VL\r"));
  EXPECT_EQ(HostStuffedText(), "0123456789ABCVL") << "a nearly full buffer loses the rest";
  EXPECT_EQ(TestFrontEnd().Bells(), 0) << "stuffing is silent";
}

TEST_F(CrtTest, ConsoleWritesAtTheCursorInTheTextAttributeAndMovesTheBiosCursor) {
  Crt.textAttr = 0x1E;
  CrtWrite(Text("Release file invalid"));
  CrtWrite(Text("\r\n"));
  EXPECT_EQ(RowText(0, 0, 21), "Release file invalid ");
  EXPECT_EQ(AttrAt(0, 0), 0x1E);
  EXPECT_EQ(AttrAt(0, 20), 7);
  EXPECT_EQ(HostCursorRow(), 1);
  EXPECT_EQ(HostCursorColumn(), 0);

  // After ABC the two backspaces lead from column 3 back to column 1, so x replaces B. C stays, as
  // the cursor only passes over it.
  CrtWrite(Text("ABC\b\bx"));
  EXPECT_EQ(RowText(1, 0, 3), "AxC") << "backspace moves back without erasing";
  CrtWrite(Text("\r\b"));
  EXPECT_EQ(Crt.cursorX, 1) << "not past the window's left edge";
  CrtWrite(Text("\a\a"));
  EXPECT_EQ(TestFrontEnd().Bells(), 2);
  EXPECT_EQ(CharAt(1, 0), 'A') << "BEL takes no cell";
}

TEST_F(CrtTest, ConsoleWrapsAtTheWindowEdgeAndScrollsTheWindowAtItsBottom) {
  FillWithPositions();
  // 10 columns by 3 lines: rows 5 to 7 and columns 10 to 19, counted from 0.
  CrtWindow(11, 6, 20, 8);
  Crt.textAttr = 0x2F;
  CrtClearScreen();
  CrtWrite(Text("0123456789abcdefghij"));  // two full lines of the window
  EXPECT_EQ(RowText(5, 10, 10), "0123456789");
  EXPECT_EQ(RowText(6, 10, 10), "abcdefghij");
  // The wrap comes with the character that fills a line, not with the next one: after exactly 20
  // characters the cursor is already on the third line.
  EXPECT_EQ(Crt.cursorY, 8);
  CrtWrite(Text("KLMNOPQRST"));  // fills the bottom line and wraps: the window scrolls
  EXPECT_EQ(RowText(5, 10, 10), "abcdefghij");
  EXPECT_EQ(RowText(6, 10, 10), "KLMNOPQRST");
  EXPECT_EQ(RowText(7, 10, 10), "          ");
  EXPECT_EQ(AttrAt(7, 10), 0x2F);
  EXPECT_EQ(Crt.cursorX, 11);
  CrtWriteLn(Text("uv"));  // the line feed at the bottom scrolls again
  // uv was written on the bottom line, row 7, and the line feed then scrolled it up to row 6.
  EXPECT_EQ(RowText(5, 10, 10), "KLMNOPQRST");
  EXPECT_EQ(RowText(6, 10, 10), "uv        ");
  EXPECT_EQ(RowText(7, 10, 10), "          ");
  EXPECT_EQ(Crt.cursorY, 8);
  EXPECT_EQ(CharAt(5, 9), 'A' + 5) << "outside the window nothing moves";
  EXPECT_EQ(CharAt(4, 10), 'A' + 4);
  EXPECT_EQ(CharAt(8, 10), 'A' + 8);
}

TEST_F(CrtTest, The1946CharactersOfTheTitlePatternDoNotScroll) {
  CrtClearScreen();
  // 139 times 14 characters make 1,946, which is 24 full rows of 80 and 26 more. The cursor
  // therefore ends in row 24, column 26, with 54 cells free.
  for (int word = 0; word < 139; ++word) CrtWrite(Text("*INSTALLATION*"));
  EXPECT_EQ(RowText(0, 0, 14), "*INSTALLATION*");
  EXPECT_EQ(HostCursorRow(), 24);
  EXPECT_EQ(HostCursorColumn(), 26);
  // The 2,000th character fills the last cell and scrolls the screen.
  for (int i = 0; i < 54; ++i) CrtWrite(Text("x"));
  EXPECT_EQ(CharAt(23, 79), 'x');
  EXPECT_EQ(CharAt(24, 0), ' ');
  EXPECT_EQ(HostCursorRow(), 24);
  EXPECT_EQ(HostCursorColumn(), 0);
}

TEST_F(CrtTest, WriteNumberIsDecimalWithoutLeadingBlanks) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // INT32_MIN is the edge case: its positive counterpart does not fit in 32 bits, so its digits
  // cannot be had by simply negating the value.
  const Case cases[] = {
      {0, "0"}, {1221, "1221"}, {-5, "-5"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    ResetInstallerForTest();
    CrtWriteNumber(c.value);
    const std::string text = c.text;
    // One cell more than the number is compared, so that a stray character after the last digit
    // would be noticed.
    EXPECT_EQ(RowText(0, 0, static_cast<int>(text.size()) + 1), text + " ");
    EXPECT_EQ(Crt.cursorX, text.size() + 1);
  }
}

TEST_F(CrtTest, KeyPressedAndWaitForKeyFollowTheKeyboard) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"a\"\n"));
  EXPECT_FALSE(CrtKeyPressed()) << "script keys come only when the program waits";
  // The wait brings the scripted key into the keyboard buffer but does not take it out, so both
  // CrtKeyPressed calls and HostStuffedText still find it.
  CrtWaitForKey();
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_TRUE(CrtKeyPressed()) << "the key stays";
  EXPECT_EQ(HostStuffedText(), "a");
}

}  // namespace
