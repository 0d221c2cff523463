// The texts of the title banner. The block-letter rows and the two extra lines are kept in the
// program scrambled, each as its length followed by its characters XORed with a key byte; they
// are turned back into text only when the banner is drawn.
#pragma once

#include <cstdint>

#include "screen/text.h"

// The seven banner rows and the first extra line use BannerKey1, the second extra line
// BannerKey2. Whatever produces the stored texts uses these two values.
constexpr uint8_t BannerKey1 = 0xA5;
constexpr uint8_t BannerKey2 = 0x3C;
static_assert(BannerKey1 != BannerKey2, "the banner keys must differ");

constexpr int kBannerRows = 7;
constexpr int kBannerRow1Length = 60;
constexpr int kBannerRowLength = 58;  // rows 2 to 7
constexpr int kFirstExtraLineLength = 21;
constexpr int kSecondExtraLineLength = 19;

// The stored (scrambled) text behind banner row n; rows 2 and 4 are one stored text.
// Pre: 1 <= n <= 7.
Text StoredBannerRow(int n) noexcept;
Text StoredFirstExtraLine() noexcept;
Text StoredSecondExtraLine() noexcept;

// The plain texts.
extern const char EditionLine[];         // at most 40 characters, centred in 40
extern const char VersionLine[];         // 31 characters, centred in 50
extern const char ProductNotice[];       // 32 characters
extern const char SerialDriverNotice[];  // 46 characters
