#include "screen/key_code.h"

#include <gtest/gtest.h>

#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/keyboard.h"
#include "support/installer_reset.h"
#include "support/test_front_end.h"

namespace {

class KeyCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    CrtInit();
  }
};

// Raw BIOS keys (character in the low byte, scan code in the high byte) as the console delivers
// them, and the one KeyCode each reads as.
TEST_F(KeyCodes, ReadKeyCodeFromRawBiosKeys) {
  const struct {
    uint8_t character;
    uint8_t scan;
    KeyCode code;
  } cases[] = {
      {'a', 0x1E, 'a'},
      {'A', 0x1E, 'A'},
      {13, 0x1C, kKeyEnter},
      {27, 0x01, kKeyEsc},
      {8, 0x0E, kKeyBackspace},
      {14, 0x31, kKeyCtrlN},
      {25, 0x15, kKeyCtrlY},
      {0, 59, kKeyF1},
      {0, 67, kKeyF9},
      {0, 68, kKeyF10},
      {0, 71, kKeyHome},
      {0, 72, kKeyUp},
      {0, 73, kKeyPgUp},
      {0, 75, kKeyLeft},
      {0, 77, kKeyRight},
      {0, 79, kKeyEnd},
      {0, 80, kKeyDown},
      {0, 81, kKeyPgDn},
      {0, 82, kKeyIns},
      {0, 83, kKeyDel},
      {0, 127, 255},
      {0, 128, 0},
      {0, 133, 0},
      {0, 255, 0},
      {199, 0x00, kKeyHome},  // a typed code page 437 character 199 is Home
      {0xE0, 0x48, 0xE0},     // the grey cursor keys' E0h prefix is a character here
      {255, 0x00, 255},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(KeyboardStuff(static_cast<uint16_t>(c.scan << 8 | c.character)));
    EXPECT_EQ(ReadKeyCode(), c.code) << "character " << int(c.character) << " scan " << int(c.scan);
    // One key press is one KeyCode: an extended key's scan code is not left behind.
    EXPECT_FALSE(CrtKeyPressed()) << "character " << int(c.character) << " scan " << int(c.scan);
  }
}

TEST_F(KeyCodes, ScriptedKeysReadAsTheirCodes) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys(
      "F1 F10 Home End Ins Del Left Right Up Down PgUp PgDn Esc Enter Backspace "
      "Ctrl-N Ctrl-Y \"x\\xC7\""));
  const KeyCode expected[] = {kKeyF1,    kKeyF10,   kKeyHome,  kKeyEnd,   kKeyIns,
                              kKeyDel,   kKeyLeft,  kKeyRight, kKeyUp,    kKeyDown,
                              kKeyPgUp,  kKeyPgDn,  kKeyEsc,   kKeyEnter, kKeyBackspace,
                              kKeyCtrlN, kKeyCtrlY, 'x',       kKeyHome};
  for (KeyCode code : expected) EXPECT_EQ(ReadKeyCode(), code);
}

TEST_F(KeyCodes, FlushKeyboardDiscardsWhatWaitsOnly) {
  for (uint16_t key : {uint16_t{'a'}, uint16_t{68 << 8}, uint16_t{13 | 0x1C << 8}})
    ASSERT_TRUE(KeyboardStuff(key));
  ASSERT_TRUE(CrtKeyPressed());
  FlushKeyboard();
  EXPECT_FALSE(CrtKeyPressed());
  // Keys that come later are read as usual.
  ASSERT_TRUE(KeyboardStuff('z'));
  EXPECT_EQ(ReadKeyCode(), 'z');
  // Nothing waiting: returns at once without reading.
  FlushKeyboard();
  EXPECT_FALSE(CrtKeyPressed());
}

}  // namespace
