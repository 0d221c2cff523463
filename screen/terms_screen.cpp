/*
 * Draws the terms and holds the user there until the answer reads AGREE in any mix of cases, or
 * ESC is pressed. The wording is a constant table whose line count and widths are checked at
 * compile time, so the drawing loop has no length check. The screen is drawn first, then waiting
 * keys are dropped, and then one answer text is edited repeatedly until it is accepted.
 */
#include "screen/terms_screen.h"

#include "screen/field_editor.h"
#include "screen/key_code.h"
#include "screen/screen_primitives.h"
#include "screen/text_helpers.h"

namespace {

constexpr uint8_t kTermsColumn = 25;
constexpr int kTermsWidth = 53;  // every line ends by column 77
constexpr uint8_t kAnswerRow = 21;
// The prompt starts at column 2 and has 59 characters with its final blank, so it ends at column
// 60 and the field follows one cell later.
constexpr uint8_t kAnswerColumn = 62;
constexpr uint8_t kAnswerWidth = 5;

struct TermsLine {
  uint8_t row;
  ScreenAttr attr;
  const char* text;
};

constexpr TermsLine kTerms[] = {
    {5, AttrText, "The author of Velomar accepts no liability for loss"},
    {6, AttrText, "of data or for accidental telephone charges that the"},
    {7, AttrText, "software causes, whether directly or indirectly."},
    {9, AttrBright, "You use this software entirely at your own risk."},
    {11, AttrText, "Velomar has been made to be reliable and secure, but"},
    {12, AttrText, "in theory a fault that has not yet been found could"},
    {13, AttrText, "cause loss of data or accidental telephone charges."},
    {14, AttrText, "The makers cannot be responsible for such losses or"},
    {15, AttrText, "charges, but they will work with you to resolve any"},
    {16, AttrText, "real fault that you find."},
    {18, AttrBright, "To use this software you must agree to these terms"},
    {19, AttrBright, "unconditionally."},
};
static_assert(sizeof kTerms / sizeof kTerms[0] == 12);

constexpr size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}
constexpr bool TermsFit() {
  for (const TermsLine& line : kTerms)
    if (Length(line.text) > kTermsWidth) return false;
  return true;
}
static_assert(TermsFit(), "a line of terms runs past column 77");

}  // namespace

void ShowTerms() noexcept {
  StandardScreen("SOFTWARE LICENSE AGREEMENT",
                 "\x01"
                 "AGREEMENT: ESC"
                 "\x01"
                 "-Cancel");
  PutText("TERMS and CONDITIONS:", 5, 2, AttrBright);
  for (const TermsLine& line : kTerms) PutText(line.text, line.row, kTermsColumn, line.attr);
  PutText("Type \"AGREE\" if you understand and accept ALL these terms: ", kAnswerRow, 2, AttrText);
  // The quoted word of the prompt, highlighted.
  PutText("AGREE", kAnswerRow, 8, AttrBright);
  // Keys typed before the terms were on screen must not answer them.
  FlushKeyboard();

  Text answer;
  KeyCode key = 0;
  do {
    // The field starts with what its cells show: blank the first time, the rejected answer after.
    EditField(answer, kAnswerWidth, kAnswerRow, kAnswerColumn, AttrBright, key);
  } while (!(UpperCase(answer) == Text("AGREE")) && key != kKeyEsc);
  // ESC is tested on its own because the loop also ends on a matching answer: with AGREE in the
  // field, ESC still cancels.
  if (key == kKeyEsc) CancelInstall();
}
