#include "screen/banner_texts.h"

#include <cstddef>

namespace {

// A text as the program stores it: its length, then its characters XORed with the key.
template <size_t N>
struct StoredText {
  uint8_t length = 0;
  uint8_t chars[N] = {};

  Text Get() const noexcept { return Text(chars, length); }
};

// The banner drawings are written with ASCII stand-ins for the code page 437 block characters:
// # full block, _ lower half, ^ upper half, ] right half, [ left half, - single horizontal line.
constexpr uint8_t Glyph(char c) {
  switch (c) {
    case '#':
      return 0xDB;
    case '_':
      return 0xDC;
    case '^':
      return 0xDF;
    case ']':
      return 0xDE;
    case '[':
      return 0xDD;
    case '-':
      return 0xC4;
    default:
      return static_cast<uint8_t>(c);
  }
}

// Runs only while compiling: the readable source text never reaches the program.
template <size_t N>
consteval StoredText<N - 1> Scramble(const char (&plain)[N], uint8_t key, bool drawing) {
  static_assert(N - 1 <= 255, "a text holds at most 255 characters");
  StoredText<N - 1> stored;
  stored.length = static_cast<uint8_t>(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) {
    const uint8_t c = drawing ? Glyph(plain[i]) : static_cast<uint8_t>(plain[i]);
    stored.chars[i] = static_cast<uint8_t>(c ^ key);
  }
  return stored;
}

// VELOMAR in block letters: the tops in the lower halves of row 1, the bodies in rows 2 to 5
// (row 4 repeats row 2), a rule in row 6 on both sides of the first extra line, row 7 blank.
constexpr auto kRow1 =
    Scramble("  _    _  ______  _       ______  ______  ______  _____     ", BannerKey1, true);
constexpr auto kRows2And4 =
    Scramble("  #    #  #       #       #    #  # ][ #  #    #  #    #  ", BannerKey1, true);
constexpr auto kRow3 =
    Scramble("  #    #  #____   #       #    #  # ][ #  #____#  #____^  ", BannerKey1, true);
constexpr auto kRow5 =
    Scramble("   ^__^   #_____  #_____  #____#  # ][ #  #    #  #    #  ", BannerKey1, true);
constexpr auto kRow6 =
    Scramble("     ---------------------------------------------------  ", BannerKey1, true);
constexpr auto kRow7 =
    Scramble("                                                          ", BannerKey1, true);
constexpr auto kFirstExtraLine = Scramble(" Dial-up Mail System ", BannerKey1, false);
constexpr auto kSecondExtraLine = Scramble("Welcome to Velomar!", BannerKey2, false);

static_assert(sizeof kRow1.chars == kBannerRow1Length);
static_assert(sizeof kRows2And4.chars == kBannerRowLength &&
              sizeof kRow3.chars == kBannerRowLength && sizeof kRow5.chars == kBannerRowLength &&
              sizeof kRow6.chars == kBannerRowLength && sizeof kRow7.chars == kBannerRowLength);
static_assert(sizeof kFirstExtraLine.chars == kFirstExtraLineLength);
static_assert(sizeof kSecondExtraLine.chars == kSecondExtraLineLength);

}  // namespace

const char EditionLine[] = "Standard Edition";
const char VersionLine[] =
    "Single-line \xE1"
    "2208 / 26 June '94";
const char ProductNotice[] = "Velomar - dial-up communications";
const char SerialDriverNotice[] = "Includes the X00 FOSSIL serial driver for DOS.";

static_assert(sizeof EditionLine - 1 <= 40);
static_assert(sizeof VersionLine - 1 == 31);
static_assert(sizeof ProductNotice - 1 == 32);
static_assert(sizeof SerialDriverNotice - 1 == 46);

Text StoredBannerRow(int n) noexcept {
  switch (n) {
    case 1:
      return kRow1.Get();
    case 3:
      return kRow3.Get();
    case 5:
      return kRow5.Get();
    case 6:
      return kRow6.Get();
    case 7:
      return kRow7.Get();
    default:  // 2 and 4
      return kRows2And4.Get();
  }
}

Text StoredFirstExtraLine() noexcept {
  return kFirstExtraLine.Get();
}
Text StoredSecondExtraLine() noexcept {
  return kSecondExtraLine.Get();
}
