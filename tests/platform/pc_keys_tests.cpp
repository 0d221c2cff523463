// The PC key table (platform/host/terminal/pc_keys.h) and what is made from it: the keys of
// typed characters, the names of braces and key scripts, and the key that types a word.
#include "platform/host/terminal/pc_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PcKeys, EachScanCodeAndCharacterHasOneKey) {
  std::set<int> scans;
  std::set<char> characters;
  uint8_t last = 0;
  for (const PcKey& key : kPcKeys) {
    EXPECT_GT(key.scan, last) << "in the order of their scan codes";
    last = key.scan;
    EXPECT_TRUE(scans.insert(key.scan).second) << int{key.scan};
    if (key.plain != 0) {
      EXPECT_TRUE(characters.insert(key.plain).second) << key.plain;
    }
    if (key.shifted != 0 && key.shifted != key.plain) {
      EXPECT_TRUE(characters.insert(key.shifted).second) << key.shifted;
    }
  }
  // Every printable ASCII character is typed by a key, plain or with Shift, and by no other.
  for (int c = 32; c <= 126; ++c) {
    SCOPED_TRACE(c);
    const uint16_t word = PcCharacterKey(static_cast<uint8_t>(c));
    EXPECT_EQ(word & 0xFF, c);
    PcModifier modifier = PcModifier::kCtrl;
    const PcKey* key = PcKeyTyping(word, &modifier);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->scan, word >> 8);
    EXPECT_EQ(modifier == PcModifier::kShift ? key->shifted : key->plain, c);
    EXPECT_NE(modifier, PcModifier::kCtrl);
  }
}

TEST(PcKeys, CharactersWithoutAPrintableKey) {
  EXPECT_EQ(PcCharacterKey(13), 0x1C0D);  // Enter
  EXPECT_EQ(PcCharacterKey(10), 0x1C0A);  // Ctrl-Enter
  EXPECT_EQ(PcCharacterKey(27), 0x011B);  // Esc
  EXPECT_EQ(PcCharacterKey(8), 0x0E08);   // Backspace, not Ctrl-H
  EXPECT_EQ(PcCharacterKey(9), 0x0F09);   // Tab, not Ctrl-I
  EXPECT_EQ(PcCharacterKey(3), 0x2E03);   // Ctrl-C: the key of C
  EXPECT_EQ(PcCharacterKey(26), 0x2C1A);  // Ctrl-Z
  EXPECT_EQ(PcCharacterKey(0), 0x0000);
  EXPECT_EQ(PcCharacterKey(28), 0x001C);
  EXPECT_EQ(PcCharacterKey(127), 0x007F);
  EXPECT_EQ(PcCharacterKey(130), 0x0082);  // typed with Alt and the keypad
  PcModifier modifier = PcModifier::kNone;
  EXPECT_EQ(PcKeyTyping(0x2E03, &modifier)->plain, 'c');
  EXPECT_EQ(modifier, PcModifier::kCtrl);
  EXPECT_EQ(PcKeyTyping(0x1E00, &modifier), nullptr) << "no Alt";
  EXPECT_EQ(PcKeyTyping(0x0082, &modifier), nullptr);
  EXPECT_EQ(PcKeyTyping(0x4400, &modifier)->name, std::string("F10"));
}

TEST(PcKeys, NamesInTheTablesSpellingOrAnyCase) {
  const struct {
    const char* name;
    bool anyCase;
    int word;  // -1: not a name
  } cases[] = {
      {"Enter", false, 0x1C0D},  {"enter", false, -1},    {"eNTER", true, 0x1C0D},
      {"Space", false, 0x3920},  {"F1", false, 0x3B00},   {"F01", false, 0x3B00},
      {"f10", false, -1},        {"f10", true, 0x4400},   {"F11", true, -1},
      {"F0", false, -1},         {"F", true, -1},         {"F001", true, -1},
      {"Ctrl-A", false, 0x1E01}, {"Ctrl-a", false, -1},   {"ctrl-a", true, 0x1E01},
      {"Ctrl-1", true, -1},      {"PgDn", false, 0x5100}, {"Ins", false, 0x5200},
      {"Pause", true, -1},       {"", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.anyCase ? " in any case" : ""));
    uint16_t word = 0;
    EXPECT_EQ(PcKeyOfName(c.name, c.anyCase, &word), c.word >= 0);
    if (c.word >= 0) {
      EXPECT_EQ(word, c.word);
    }
  }
}

TEST(PcKeys, OtherProgramsNames) {
  EXPECT_EQ(QemuKeyName(*PcKeyOfScan(0x1E)), "a");
  EXPECT_EQ(QemuKeyName(*PcKeyOfScan(0x02)), "1");
  EXPECT_EQ(QemuKeyName(*PcKeyOfScan(kScanEnter)), "ret");
  EXPECT_EQ(QemuKeyName(*PcKeyOfScan(kScanIns)), "insert");
  EXPECT_EQ(QemuKeyName(kPcPause), "pause");
  EXPECT_EQ(GlfwKeyCode(*PcKeyOfScan(0x1E)), 'A');
  EXPECT_EQ(GlfwKeyCode(*PcKeyOfScan(0x28)), '\'');
  EXPECT_EQ(GlfwKeyCode(*PcKeyOfScan(kScanSpace)), 32);
  EXPECT_EQ(GlfwKeyCode(*PcKeyOfScan(kScanF10)), 299);
  EXPECT_EQ(GlfwKeyCode(kPcShift), 340);
  EXPECT_EQ(PcKeyOfScan(0x3A), nullptr);
}

}  // namespace
