#include "screen/title_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/installer_state.h"
#include "platform/bios.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/banner_texts.h"
#include "screen/key_code.h"
#include "support/installer_reset.h"
#include "support/screen_cells.h"
#include "support/test_cases.h"
#include "support/test_front_end.h"

namespace {

std::string Str(const Text& t) {
  return std::string(t.Asciiz(), t.length);
}

// Padded to width, the blanks shared out with an odd one to the left.
std::string Centred(const std::string& text, size_t width) {
  // The text must not be longer than width, or this unsigned subtraction wraps to a huge count.
  // With 45 characters in 80 there are 35 blanks, 18 to the left and 17 to the right.
  const size_t blanks = width - text.size();
  return std::string((blanks + 1) / 2, ' ') + text + std::string(blanks / 2, ' ');
}

// The generator's rule, written out independently: state × 134,775,813 + 1, upper 16 bits
// mod 16, colours 0 and 8 skipped.
std::vector<uint8_t> PatternColours() {
  std::vector<uint8_t> colours;
  uint32_t state = 0;
  while (colours.size() < kPatternWords) {
    // The 32-bit wrap-around is part of the sequence. The first two states, 1 and 134,775,814,
    // give colours 0 and 8 and are skipped; the third gives 13, the first colour kept.
    state = state * 134775813u + 1u;
    const uint8_t colour = (state >> 16) % 16;
    if (colour != 0 && colour != 8) colours.push_back(colour);
  }
  return colours;
}

// Fourteen characters, the 14 used in the cell arithmetic below; a change of length must be made
// there too.
const std::string kWord = "*INSTALLATION*";

std::string Where(int row, int column) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

class TitleScreen : public ::testing::TestWithParam<bool> {
 protected:
  bool mono() const { return GetParam(); }
  void SetUp() override {
    ResetInstallerForTest();
    TestFrontEnd().SetMonochrome(mono());
    Installer.MonoDisplay = mono();
    CrtInit();
  }
};

TEST_P(TitleScreen, ThePatternIs139WordsInTheGeneratorsColours) {
  // The attribute found under the cursor at start-up: its background stays behind every word.
  Crt.textAttr = 0x17;
  DrawTitlePattern();

  const std::vector<uint8_t> colours = PatternColours();
  EXPECT_EQ((std::vector<uint8_t>(colours.begin(), colours.begin() + 3)),
            (std::vector<uint8_t>{13, 12, 14}));
  const ScreenModel s = Snapshot();
  for (int cell = 0; cell < kScreenRows * kScreenColumns; ++cell) {
    const int r = cell / kScreenColumns;
    const int c = cell % kScreenColumns;
    // The pattern is one run of cells that takes no notice of row ends: a word that starts in
    // column 70 goes on in column 0 of the next row. The cell number divided by 14 picks the
    // word's colour, the remainder its letter.
    const Cell expected = cell < kPatternWords * 14
                              ? Cell{static_cast<uint8_t>(kWord[cell % 14]),
                                     static_cast<uint8_t>(0x10 | colours[cell / 14])}
                              : Cell{' ', 0x17};
    ASSERT_EQ(s[r][c], expected) << Where(r, c);
    if (cell < kPatternWords * 14) {
      // The low three bits are zero just for colours 0 and 8, the two that the generator skips.
      ASSERT_NE(s[r][c].a & 0x07, 0) << Where(r, c);
    }
  }
  // Standard output stands just after the last word: 1,946 characters, nothing scrolled.
  EXPECT_EQ(Crt.cursorY, 25);
  // 1,946 characters are 24 rows of 80 and 26 more, so the cursor is on the 27th column of the
  // last row, counted from 1.
  EXPECT_EQ(Crt.cursorX, 27);
  EXPECT_EQ(HostCursorShape(), mono() ? 0x1414 : 0x0900);
}

TEST_P(TitleScreen, ShowsTheBannerOverThePatternAndWaitsForOneKey) {
  BiosSetBorder(5);
  // Typed while the pattern is drawn: thrown away, they do not end the wait.
  ASSERT_TRUE(KeyboardStuff('q'));
  ASSERT_TRUE(KeyboardStuff('w'));
  // The first burst ends the wait and goes with it; the second is for the next screen.
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("Enter \"abc\"\n\"x\"\n"));

  ShowTitleScreen();

  ScreenModel expected;
  const std::vector<uint8_t> colours = PatternColours();
  for (int cell = 0; cell < 24 * kScreenColumns; ++cell)
    expected[cell / kScreenColumns][cell % kScreenColumns] = {
        static_cast<uint8_t>(kWord[cell % 14]), colours[cell / 14]};
  Put(expected, 24, 0, Centred("Press any key to begin installation procedure", 80), 112);
  const uint8_t grey = CrtMapColor(0x70);
  for (int r = 3; r <= 19; ++r) Put(expected, r, 4, std::string(71, ' '), grey);
  Put(expected, 3, 5, "\xD5" + std::string(67, '\xCD') + "\xB8", grey);
  for (int r = 4; r <= 18; ++r) {
    Put(expected, r, 5, "\xB3", grey);
    Put(expected, r, 73, "\xB3", grey);
  }
  Put(expected, 19, 5, "\xD4" + std::string(67, '\xCD') + "\xBE", grey);
  const uint8_t bannerAttr = mono() ? grey : 0x71;  // blue on light grey
  const uint8_t noticeAttr = mono() ? grey : 0x70;  // black on light grey
  for (int n = 1; n <= 7; ++n) Put(expected, n + 4, 10, Str(BannerRow(n)), bannerAttr);
  Put(expected, 10, 30, Str(UnscrambleText(StoredFirstExtraLine(), BannerKey1)), noticeAttr);
  Put(expected, 12, 20, Centred(EditionLine, 40), bannerAttr);
  Put(expected, 13, 15,
      Centred("Single-line \xE1"
              "2208 / 26 June '94",
              50),
      bannerAttr);
  Put(expected, 15, 24, ProductNotice, noticeAttr);
  Put(expected, 16, 18, SerialDriverNotice, noticeAttr);
  Put(expected, 17, 31, Str(UnscrambleText(StoredSecondExtraLine(), BannerKey2)), noticeAttr);
  EXPECT_TRUE(SameScreen(expected, Snapshot()));

  EXPECT_EQ(Crt.textAttr, CrtMapColor(0x0F));
  EXPECT_EQ(CrtMapColor(0x0F), 0x0F);
  EXPECT_EQ((std::array<int, 4>{Crt.windowLeft, Crt.windowTop, Crt.windowRight, Crt.windowBottom}),
            (std::array<int, 4>{1, 1, 80, 25}));
  EXPECT_EQ(HostCursorShape(), mono() ? 0x1414 : 0x0900);
  // No border on a monochrome adapter; black elsewhere.
  EXPECT_EQ(HostBorderColour(), mono() ? 5 : 0);
  EXPECT_FALSE(KeyboardKeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'x');
}

INSTANTIATE_TEST_SUITE_P(Displays, TitleScreen, ::testing::Bool(), DisplayName());

TEST(BannerTexts, HaveTheirLengthsAndRowsTwoAndFourAreOne) {
  const size_t lengths[] = {60, 58, 58, 58, 58, 58, 58};
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    const std::string row = Str(BannerRow(n));
    EXPECT_EQ(row.size(), lengths[n - 1]);
    for (unsigned char c : row) {
      EXPECT_TRUE(c == ' ' || c == 0xDB || c == 0xDC || c == 0xDF || c == 0xDD || c == 0xDE ||
                  c == 0xC4)
          << "not a block or line character: " << int(c);
    }
  }
  EXPECT_EQ(Str(BannerRow(2)), Str(BannerRow(4)));
  EXPECT_EQ(Str(StoredBannerRow(2)), Str(StoredBannerRow(4)));
  for (int a = 1; a <= 5; ++a) {
    for (int b = a + 1; b <= 5; ++b) {
      // Rows 2 and 4 are the one equal pair among the first five.
      if (a == 2 && b == 4) continue;
      EXPECT_NE(Str(BannerRow(a)), Str(BannerRow(b))) << a << " " << b;
    }
  }

  const std::string first = Str(UnscrambleText(StoredFirstExtraLine(), BannerKey1));
  const std::string second = Str(UnscrambleText(StoredSecondExtraLine(), BannerKey2));
  EXPECT_EQ(first.size(), 21u);
  EXPECT_EQ(second.size(), 19u);
  for (const std::string& line : {first, second})
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
  // Only the first extra line is unscrambled with the first key.
  EXPECT_NE(BannerKey1, BannerKey2);
  EXPECT_NE(Str(UnscrambleText(StoredSecondExtraLine(), BannerKey1)), second);
  // Centred needs this: the title screen test fits the line into 40 columns.
  EXPECT_LE(std::string(EditionLine).size(), 40u);
}

// The program keeps the scrambled forms, length first; the readable ones appear nowhere in it.
TEST(BannerTexts, TheProgramHoldsThemScrambled) {
  // This path exists on Linux; where it cannot be opened the test is skipped rather than failed.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  if (!in) GTEST_SKIP() << "the test program cannot read its own file here";
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Stored {
    Text stored;
    uint8_t key;
  };
  const Stored texts[] = {
      {StoredBannerRow(1), BannerKey1},     {StoredBannerRow(2), BannerKey1},
      {StoredBannerRow(3), BannerKey1},     {StoredBannerRow(5), BannerKey1},
      {StoredBannerRow(6), BannerKey1},     {StoredFirstExtraLine(), BannerKey1},
      {StoredSecondExtraLine(), BannerKey2}};
  for (const Stored& t : texts) {
    // The length byte is put in front because the program is searched for the stored form with its
    // count.
    const std::string stored = std::string(1, static_cast<char>(t.stored.length)) + Str(t.stored);
    const std::string plain = Str(UnscrambleText(t.stored, t.key));
    EXPECT_NE(program.find(stored), std::string::npos) << plain;
    // The search covers this test's own code as well, so a readable banner text written as a
    // literal in any linked source makes it fail. That is why the plain form is worked out at run
    // time.
    EXPECT_EQ(program.find(plain), std::string::npos) << plain;
  }
}

TEST(UnscrambleText, XorsEveryCharacterAndKeepsTheLength) {
  struct Case {
    std::string stored;
    uint8_t key;
    std::string plain;
  };
  const Case cases[] = {
      {"", 0x5A, ""},
      {"ABC", 0x20, "abc"},
      {std::string("\x00\xFF", 2), 0xFF, std::string("\xFF\x00", 2)},  // a zero stays a character
      {std::string(255, '\x01'), 0x01, std::string(255, '\0')},
  };
  for (const Case& c : cases) {
    // Passing the size keeps zeros in the stored text as characters, and Str does the same for the
    // result.
    const Text plain = UnscrambleText(Text(c.stored.data(), c.stored.size()), c.key);
    EXPECT_EQ(Str(plain), c.plain) << c.stored.size();
  }
}

}  // namespace
