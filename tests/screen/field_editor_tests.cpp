#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/installer_state.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/text_helpers.h"
#include "support/installer_reset.h"
#include "support/screen_cells.h"
#include "support/test_front_end.h"

namespace {

constexpr uint8_t kRow = 9;
constexpr uint8_t kColumn = 20;
constexpr uint8_t kBackground = '.';
constexpr uint8_t kBackgroundAttr = 0x1E;

void Fill() {
  FillScreen(kBackground, kBackgroundAttr);
}

std::string Str(const Text& t) {
  return std::string(t.Asciiz(), t.length);
}

// One edit of a field as a caller makes it: the starting text written into the cells in
// AttrBright, then EditField with AttrBright.
struct Edit {
  std::string text;
  KeyCode key = 0;
  int pos = -1;  // the cursor's column within the field after the edit
  int bells = 0;
};

Edit RunEdit(const std::string& start, uint8_t width, const std::string& keys,
             uint8_t column = kColumn) {
  ResetScreenForTest();
  CrtInit();
  Fill();
  PutText(PadOrCut(Text(start.data(), start.size()), width), kRow, column, AttrBright);
  std::string error;
  EXPECT_TRUE(TestFrontEnd().ScriptKeys(keys.c_str(), &error)) << keys << ": " << error;
  const int bellsBefore = TestFrontEnd().Bells();
  Text text("stale contents");
  Edit edit;
  EditField(text, width, kRow, column, AttrBright, edit.key);
  edit.text = Str(text);
  edit.pos = Crt.cursorX - 1 - column;
  edit.bells = TestFrontEnd().Bells() - bellsBefore;
  EXPECT_EQ(Crt.cursorY, kRow + 1);
  return edit;
}

class FieldEditor : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallerForTest(); }
};

TEST_F(FieldEditor, KeySequences) {
  const struct {
    const char* what;
    const char* start;
    uint8_t width;
    const char* keys;
    const char* text;
    int pos;
    int bells;
  } cases[] = {
      // Overwrite mode to the end of the field, then the bell; Backspace from past the field.
      {"fill", "", 4, "\"ABCD\" Enter", "ABCD", 4, 0},
      {"past the end", "", 4, "\"ABCDE\" Enter", "ABCD", 4, 1},
      {"bell, twice", "", 4, "\"ABCDEF\" Enter", "ABCD", 4, 2},
      {"backspace past the end", "", 4, "\"ABCDE\" Backspace Enter", "ABC ", 3, 1},
      {"backspace on", "", 4, "\"ABCDE\" Backspace Backspace Enter", "AB  ", 2, 1},
      {"typing after backspace", "", 4, "\"ABCD\" Backspace \"Z\" \"Q\" Enter", "ABCZ", 4, 1},
      // Insert mode on 'AB' in a width of 4, cursor on 'B'.
      {"insert", "AB", 4, "Right Ins \"X\" Enter", "AXB ", 2, 0},
      {"insert to full", "AB", 4, "Right Ins \"XY\" Enter", "AXYB", 3, 0},
      {"insert into a full field", "AB", 4, "Right Ins \"XYZ\" Enter", "AXYB", 3, 0},
      {"insert before underscores", "AB__", 4, "Ins \"X\" Enter", "XAB_", 1, 0},
      {"insert on the last cell", "ABC", 4, "End Ins \"X\" Enter", "ABCX", 3, 0},
      {"insert at the last cell keeps the cursor", "ABC", 4, "End Ins \"X\" Left Enter", "ABCX", 2,
       0},
      {"ins twice stays on", "AB", 4, "Ins Ins \"X\" Enter", "XAB ", 1, 0},
      {"home keeps insert mode", "AB", 4, "Ins End Home \"X\" Enter", "XAB ", 1, 0},
      {"backspace keeps insert mode", "ABCD", 7, "Ins \"XY\" Backspace \"Z\" Enter", "XZ ABCD", 2,
       0},
      // Left, Right and Del end insert mode: the next character overwrites.
      {"left ends insert", "ABC", 4, "Right Ins Left \"X\" Enter", "XBC ", 1, 0},
      {"left at the first cell ends insert", "ABC", 4, "Ins Left \"X\" Enter", "XBC ", 1, 0},
      {"right ends insert", "ABC", 4, "Ins Right \"X\" Enter", "AXC ", 2, 0},
      {"del ends insert", "ABC", 4, "Ins Del \"X\" Enter", "XC  ", 1, 0},
      // Del pulls the rest left and blanks the last cell; the cursor stays.
      {"del", "ABCD", 4, "Right Del Enter", "ACD ", 1, 0},
      {"del on the last cell", "ABCD", 4, "End Del Enter", "ABC ", 3, 0},
      {"del past the field", "", 4, "\"ABCD\" Del Enter", "ABCD", 4, 0},
      // End goes to the text as it stands, never past the last cell.
      {"end on blanks", "", 4, "End Enter", "    ", 0, 0},
      {"end before underscores", "AB__ _", 6, "End Enter", "AB__ _", 2, 0},
      {"end on a full field", "ABCD", 4, "End Enter", "ABCD", 3, 0},
      {"end after editing", "ABCDEF", 8, "End Backspace Backspace Home End Enter", "ABCD    ", 4,
       0},
      {"end after typing", "AB", 8, "End \"CDE\" Home End Enter", "ABCDE   ", 5, 0},
      // Moves at the field's ends change nothing.
      {"left and backspace at the first cell", "ABC", 4, "Left Backspace Enter", "ABC ", 0, 0},
      {"right on the last cell", "ABCD", 4, "End Right Right Enter", "ABCD", 3, 0},
      {"right stops on the last cell", "", 3, "Right Right Right Right Enter", "   ", 2, 0},
      {"home after typing then left", "", 6, "\"XY\" Home Left Enter", "XY    ", 0, 0},
      {"left from past the field", "", 3, "\"ABC\" Left \"Z\" Enter", "ABZ", 3, 0},
      // Backspace on a last cell that holds a character erases it and keeps the cursor there;
      // the next one goes on leftwards. An underscore there is a character like any other.
      {"backspace on a filled last cell", "ABCD", 4, "End Backspace Enter", "ABC ", 3, 0},
      {"backspace on it again", "ABCD", 4, "End Backspace Backspace Enter", "AB  ", 2, 0},
      {"backspace on an underscore last cell", "ABC_", 4, "End Backspace Enter", "ABC ", 3, 0},
      {"backspace on the underscore again", "ABC_", 4, "End Backspace Backspace Enter", "AB  ", 2,
       0},
      {"backspace on a blank last cell", "ABC", 4, "End Backspace Enter", "AB  ", 2, 0},
      {"backspace leaves the rest", "ABCD", 6, "Right Right Right Backspace Enter", "AB D  ", 2, 0},
      // A width of 1.
      {"width 1", "", 1, "\"A\" Enter", "A", 1, 0},
      {"width 1 then the bell", "", 1, "\"AB\" Enter", "A", 1, 1},
      {"width 1 end", "A", 1, "End Backspace Enter", "A", 0, 0},
      {"width 1 insert", "", 1, "Ins \"AB\" Enter", "A", 0, 0},
      // Keys outside the table are ignored; typed 199 is Home.
      {"ignored keys", "AB", 4, "Right Tab Ctrl-C Ctrl-A \"\\x7F\\x80\\xFF\" Enter", "AB  ", 1, 0},
      {"typed 199 is home", "AB", 4, "End \"\\xC7X\" Enter", "XB  ", 1, 0},
      // The entry text of the caller's string is not used; the cells are.
      {"whole width back", "C:\\VELOMAR", 12, "Enter", "C:\\VELOMAR  ", 0, 0},
  };
  for (const auto& c : cases) {
    const Edit e = RunEdit(c.start, c.width, c.keys);
    EXPECT_EQ(e.text, c.text) << c.what;
    EXPECT_EQ(e.pos, c.pos) << c.what;
    EXPECT_EQ(e.key, kKeyEnter) << c.what;
    EXPECT_EQ(e.bells, c.bells) << c.what;
  }
}

TEST_F(FieldEditor, EndingKeysReturnTheTextEditedSoFar) {
  const struct {
    const char* name;
    KeyCode key;
  } keys[] = {
      {"Enter", kKeyEnter}, {"Ctrl-N", kKeyCtrlN}, {"Ctrl-Y", kKeyCtrlY}, {"Esc", kKeyEsc},
      {"F1", kKeyF1},       {"F2", 188},           {"F5", 191},           {"F9", kKeyF9},
      {"F10", kKeyF10},     {"Up", kKeyUp},        {"PgUp", kKeyPgUp},    {"Down", kKeyDown},
      {"PgDn", kKeyPgDn},
  };
  for (const auto& k : keys) {
    const Edit e = RunEdit("ABCD", 6, std::string("Right \"XY\" ") + k.name + " \"Q\"");
    EXPECT_EQ(e.key, k.key) << k.name;
    EXPECT_EQ(e.text, "AXYD  ") << k.name;
    EXPECT_EQ(e.pos, 3) << k.name;
    // The key after the ending key is still waiting.
    EXPECT_EQ(ReadKeyCode(), 'Q') << k.name;
  }
}

TEST_F(FieldEditor, ExtendedKeysWithoutACodeAreIgnored) {
  // F11 and F12 (scan codes 133 and 134) and Ctrl-Left (115 + 128 = 243) are not in the table.
  ResetScreenForTest();
  CrtInit();
  Fill();
  PutText("AB  ", kRow, kColumn, AttrBright);
  for (uint16_t key : {uint16_t{133 << 8}, uint16_t{134 << 8}, uint16_t{115 << 8},
                       uint16_t{'C' | 0x2E << 8}, uint16_t{13 | 0x1C << 8}})
    ASSERT_TRUE(KeyboardStuff(key));
  Text text;
  KeyCode key = 0;
  EditField(text, 4, kRow, kColumn, AttrBright, key);
  EXPECT_EQ(Str(text), "CB  ");
  EXPECT_EQ(key, kKeyEnter);
  EXPECT_EQ(Crt.cursorX - 1 - kColumn, 1);
}

// What the editor leaves on the screen: the field in MapAttr(attr) with its characters, every
// other cell as it was, the cursor hidden; on both displays.
TEST_F(FieldEditor, LeavesTheFieldInItsAttributeAndTheCursorHidden) {
  for (bool mono : {false, true}) {
    Installer.MonoDisplay = mono;
    const Edit e = RunEdit("ABC", 5, "End \"XYZ\" Enter");
    EXPECT_EQ(e.text, "ABCXY");
    EXPECT_EQ(e.bells, 1);
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell cell = CellAt(r, c);
        const bool inField = r == kRow && c >= kColumn && c < kColumn + 5;
        if (inField) {
          EXPECT_EQ(cell.c, e.text[c - kColumn]) << c;
          EXPECT_EQ(cell.a, mono ? 15 : 14) << c;
        } else if (cell.c != kBackground || cell.a != kBackgroundAttr) {
          // The bell writes no cell, right of the field least of all.
          ADD_FAILURE() << "cell (" << r << ", " << c << ") changed to " << int(cell.c) << "/"
                        << int(cell.a);
        }
      }
    EXPECT_EQ(HostCursorShape(), mono ? 0x1414 : 0x0900);
  }
}

TEST_F(FieldEditor, CallerAttributeIsAppliedOnExit) {
  const struct {
    ScreenAttr attr;
    uint8_t real;
  } cases[] = {{AttrBright, 14}, {AttrText, 3}, {AttrField, 112}, {0x4F, 0x4F}};
  for (const auto& c : cases) {
    ResetScreenForTest();
    CrtInit();
    Fill();
    ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"Q\" Esc"));
    Text text;
    KeyCode key = 0;
    EditField(text, 3, kRow, kColumn, c.attr, key);
    EXPECT_EQ(key, kKeyEsc);
    EXPECT_EQ(Str(text), "Q..");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AttrAt(kRow, kColumn + i), c.real) << int(c.attr);
    EXPECT_EQ(AttrAt(kRow, kColumn + 3), kBackgroundAttr);
  }
}

// At the screen's right edge the cell past the field is off the screen: the cursor cannot go
// there and stays on the last cell, while typing still sounds the bell.
TEST_F(FieldEditor, FieldEndingAtTheScreenEdge) {
  const Edit e = RunEdit("", 4, "\"ABCDE\" Enter", 76);
  EXPECT_EQ(e.text, "ABCD");
  EXPECT_EQ(e.bells, 1);
  EXPECT_EQ(Crt.cursorX, 80);
  const Edit back = RunEdit("", 4, "\"ABCDE\" Backspace Backspace Enter", 76);
  EXPECT_EQ(back.text, "AB  ");
  EXPECT_EQ(back.pos, 2);
}

}  // namespace
