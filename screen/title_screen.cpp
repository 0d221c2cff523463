#include "screen/title_screen.h"

#include "platform/bios.h"
#include "platform/crt.h"
#include "screen/banner_texts.h"
#include "screen/key_code.h"
#include "screen/screen_primitives.h"
#include "screen/text_helpers.h"

namespace {

const char kPatternWord[] = "*INSTALLATION*";
const char kPressAnyKey[] = "Press any key to begin installation procedure";

// The runtime's pseudo-random generator, never seeded from the clock: the pattern looks the
// same on every run.
struct PatternColours {
  uint32_t state = 0;

  uint8_t Draw() noexcept {
    state = state * 134775813u + 1u;
    return static_cast<uint8_t>((state >> 16) % 16);
  }
  // Black and dark grey would vanish on the black screen.
  uint8_t Next() noexcept {
    uint8_t colour;
    do {
      colour = Draw();
    } while (colour == 0 || colour == 8);
    return colour;
  }
};

}  // namespace

Text UnscrambleText(const Text& stored, uint8_t key) noexcept {
  Text plain;
  for (int i = 1; i <= stored.length; ++i) plain.Push(static_cast<uint8_t>(stored.At(i) ^ key));
  return plain;
}

Text BannerRow(int n) noexcept {
  return UnscrambleText(StoredBannerRow(n), BannerKey1);
}

void ShowBanner() noexcept {
  const bool monochrome = Crt.currentDisplay == kAdapterMonochrome;
  const uint8_t bannerAttr = monochrome ? CrtMapColor(0x70) : 0x71;
  const uint8_t noticeAttr = monochrome ? CrtMapColor(0x70) : 0x70;

  CrtSetBorder(0);
  // A grey rectangle with the frame one column in from each side.
  CrtWindow(5, 4, 75, 20);
  Crt.textAttr = CrtMapColor(0x70);
  CrtClearScreen();
  CrtFramedWindow(6, 4, 74, 20, CrtMapColor(0x70), CrtMapColor(0x70), Text());
  CrtWindow(1, 1, 80, 25);
  // Standard output keeps this attribute for the cancel message and the final messages.
  Crt.textAttr = CrtMapColor(0x0F);

  for (int n = 1; n <= kBannerRows; ++n) CrtFastWrite(BannerRow(n), n + 5, 11, bannerAttr);
  // Laid over the middle of banner row 6.
  CrtFastWrite(UnscrambleText(StoredFirstExtraLine(), BannerKey1), 11, 31, noticeAttr);
  CrtFastWrite(Centre(PadOrCut(EditionLine, 40)), 13, 21, bannerAttr);
  CrtFastWrite(Centre(PadOrCut(VersionLine, 50)), 14, 16, bannerAttr);
  CrtFastWrite(ProductNotice, 16, 25, noticeAttr);
  CrtFastWrite(SerialDriverNotice, 17, 19, noticeAttr);
  CrtFastWrite(UnscrambleText(StoredSecondExtraLine(), BannerKey2), 18, 32, noticeAttr);
}

void DrawTitlePattern() noexcept {
  // In the attribute found under the cursor at start-up.
  CrtClearScreen();
  CursorOff();
  // 139 words of 14 fill rows 0 to 23 and 26 cells of row 24: the screen never scrolls.
  PatternColours colours;
  const Text word(kPatternWord);
  for (int i = 0; i < kPatternWords; ++i) {
    CrtTextColor(colours.Next());
    CrtWrite(word);
  }
}

void ShowTitleScreen() noexcept {
  DrawTitlePattern();
  PutText(Centre(PadOrCut(kPressAnyKey, 80)), 24, 0, AttrField);
  // Keys typed while the pattern was drawn do not end the wait.
  FlushKeyboard();
  ShowBanner();
  CrtWaitForKey();
  // The key that ended the wait, and any after it, do not reach the terms screen.
  FlushKeyboard();
}
