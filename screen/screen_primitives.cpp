#include "screen/screen_primitives.h"

#include "driver/installer_state.h"
#include "platform/bios.h"
#include "platform/cells.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "platform/video.h"

namespace {

// Single lines all round.
constexpr FrameGlyphs kBox = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr uint8_t kGaugeSquare = 254;
constexpr uint8_t kGaugeDot = 249;
constexpr uint8_t kHintToggle = 1;
constexpr int kHintCells = 68;  // columns 0 to 67

// The characters of text from cell first on, running on into the next rows (platform/cells.h).
void PutCells(const Text& text, int32_t first, uint8_t attr) noexcept {
  for (int i = 0; i < text.length; ++i) PutCell(first + i, text.chars[i], attr);
}

}  // namespace

ScreenAttr MapAttr(ScreenAttr code) noexcept {
  switch (code) {
    case AttrText:
      return Installer.MonoDisplay ? 7 : 3;
    case AttrBright:
      return Installer.MonoDisplay ? 15 : 14;
    case AttrField:
      return 112;
    default:
      return code;
  }
}

void PutText(const Text& text, uint8_t row, uint8_t column, ScreenAttr code) noexcept {
  PutCells(text, CellIndex(row, column), MapAttr(code));
}

void PutChar(uint8_t c, uint8_t row, uint8_t column, ScreenAttr code) noexcept {
  PutCell(CellIndex(row, column), c, MapAttr(code));
}

uint8_t GetCell(int16_t row, int16_t column) noexcept {
  const int32_t cell = CellIndex(row, column);
  if (!OnScreen(cell)) return ' ';
  return VideoRead(static_cast<uint16_t>(cell * 2));
}

void PaintAttr(uint8_t count, uint8_t row, uint8_t column, ScreenAttr code) noexcept {
  const uint8_t attr = MapAttr(code);
  const int32_t first = CellIndex(row, column);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cell = first + i;
    if (!OnScreen(cell)) continue;
    VideoWrite(static_cast<uint16_t>(cell * 2 + 1), attr);
  }
}

void DrawBox(int16_t row, int16_t column, int16_t height, int16_t width) noexcept {
  DrawFrame(row, column, height, width, kBox, MapAttr(AttrText), true);
}

void DrawTextBox(const Text& text, int16_t row, int16_t column) noexcept {
  DrawFrame(row, column, 1, text.length + 2, kBox, MapAttr(AttrText), true);
  PutCells(text, CellIndex(row + 1, column + 2), MapAttr(AttrBright));
}

void CursorOn() noexcept {
  BiosSetCursorShape(Installer.MonoDisplay ? 0x0B0D : 0x0607);
}

// Start line below end line (colour) or past the character box (monochrome): no cursor shows.
void CursorOff() noexcept {
  BiosSetCursorShape(Installer.MonoDisplay ? 0x1414 : 0x0900);
}

void ShowHintLine(const Text& hint) noexcept {
  // Real attributes on both displays: the hint line is not mapped.
  static constexpr uint8_t kHintAttrs[4] = {3, 14, 3, 3};
  CrtFlexWrite(hint, 1, 1, kHintAttrs);
  int visible = 0;
  for (int i = 0; i < hint.length; ++i)
    if (hint.chars[i] != kHintToggle) ++visible;
  // Wipes what a longer earlier hint left.
  if (visible < kHintCells) {
    Text blanks;
    for (int i = visible; i < kHintCells; ++i) blanks.Push(' ');
    CrtFastWrite(blanks, 1, visible + 1, 7);
  }
}

const char InstallationTitle[] = "SOFTWARE INSTALLATION";

void StandardScreen(const Text& title, const Text& hint) noexcept {
  CrtClearScreen();
  CursorOff();
  PutText("Velomar", 0, 72, 7);
  PutText("2208/Install", 1, 68, 7);
  DrawBox(2, 0, 20, 78);
  PutText(title, 2, 1, AttrText);
  ShowHintLine(hint);
}

void ProgressGauge(const Text& title) noexcept {
  DrawBox(12, 10, 4, 59);
  PutText("0%           25%           50%           75%         100%", 14, kGaugeColumn, AttrText);
  Text ticks;
  for (int i = 0; i < kGaugeCells; ++i) ticks.Push(i % 14 == 0 ? kGaugeSquare : kGaugeDot);
  PutText(ticks, kGaugeRow, kGaugeColumn, AttrBright);
  PutText(title, 12, 11, AttrText);
}

uint8_t GaugeCells(int32_t total, int64_t remaining) noexcept {
  if (total <= 0) return 0;
  // Held to the whole before the product, so that the bar never runs into the frame: entries that
  // overlap can write more than the release holds.
  const int64_t done = total - remaining;
  if (done <= 0) return 0;
  if (done >= total) return kGaugeCells;
  return static_cast<uint8_t>(done * kGaugeCells / total);
}

void CancelInstall() noexcept {
  CrtClearScreen();
  CursorOn();
  CrtWriteLn("Velomar installation cancelled.");
  DosExit(0);
}
