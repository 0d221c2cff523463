#include "screen/screen_primitives.h"

#include "driver/installer_state.h"
#include "platform/bios.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kBoxTopLeft = 0xDA;
constexpr uint8_t kBoxHorizontal = 0xC4;
constexpr uint8_t kBoxTopRight = 0xBF;
constexpr uint8_t kBoxVertical = 0xB3;
constexpr uint8_t kBoxBottomLeft = 0xC0;
constexpr uint8_t kBoxBottomRight = 0xD9;
constexpr uint8_t kGaugeSquare = 254;
constexpr uint8_t kGaugeDot = 249;
constexpr uint8_t kHintToggle = 1;
constexpr int kHintCells = 68;  // columns 0 to 67

constexpr int32_t kScreenCells = kScreenRows * kScreenColumns;

// The cells are one array, so a run past column 79 goes on in the next row. A cell outside the
// screen is never touched: on DOS it would be memory that is not the screen's.
void WriteCell(int32_t cell, uint8_t c, uint8_t attr) noexcept {
  if (cell < 0 || cell >= kScreenCells) return;
  const auto offset = static_cast<uint16_t>(cell * 2);
  VideoWrite(offset, c);
  VideoWrite(static_cast<uint16_t>(offset + 1), attr);
}

int32_t CellIndex(int32_t row, int32_t column) noexcept {
  return row * kScreenColumns + column;
}

// count copies of c from (row, column); counts may exceed what one Text holds.
void PutRun(int32_t row, int32_t column, uint8_t c, int32_t count, uint8_t attr) noexcept {
  const int32_t first = CellIndex(row, column);
  for (int32_t i = 0; i < count; ++i) WriteCell(first + i, c, attr);
}

// One box line: left, count times middle, right.
void PutBoxLine(int32_t row, int32_t column, uint8_t left, uint8_t middle, int32_t count,
                uint8_t right) noexcept {
  const uint8_t attr = MapAttr(AttrText);
  PutRun(row, column, left, 1, attr);
  PutRun(row, column + 1, middle, count, attr);
  PutRun(row, column + 1 + count, right, 1, attr);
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
  const uint8_t attr = MapAttr(code);
  const int32_t first = CellIndex(row, column);
  for (int i = 0; i < text.length; ++i) WriteCell(first + i, text.chars[i], attr);
}

void PutChar(uint8_t c, uint8_t row, uint8_t column, ScreenAttr code) noexcept {
  WriteCell(CellIndex(row, column), c, MapAttr(code));
}

uint8_t GetCell(int16_t row, int16_t column) noexcept {
  const int32_t cell = CellIndex(row, column);
  if (cell < 0 || cell >= kScreenCells) return ' ';
  return VideoRead(static_cast<uint16_t>(cell * 2));
}

void PaintAttr(uint8_t count, uint8_t row, uint8_t column, ScreenAttr code) noexcept {
  const uint8_t attr = MapAttr(code);
  const int32_t first = CellIndex(row, column);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cell = first + i;
    if (cell < 0 || cell >= kScreenCells) continue;
    VideoWrite(static_cast<uint16_t>(cell * 2 + 1), attr);
  }
}

void DrawBox(int16_t row, int16_t column, int16_t height, int16_t width) noexcept {
  const int32_t inner = width < 0 ? 0 : width;
  PutBoxLine(row, column, kBoxTopLeft, kBoxHorizontal, inner, kBoxTopRight);
  for (int32_t i = 1; i <= height; ++i)
    PutBoxLine(row + i, column, kBoxVertical, ' ', inner, kBoxVertical);
  const int32_t bottom = row + (height > 0 ? height : 0) + 1;
  PutBoxLine(bottom, column, kBoxBottomLeft, kBoxHorizontal, inner, kBoxBottomRight);
}

void DrawTextBox(const Text& text, int16_t row, int16_t column) noexcept {
  const int32_t inner = text.length + 2;
  PutBoxLine(row, column, kBoxTopLeft, kBoxHorizontal, inner, kBoxTopRight);
  PutBoxLine(row + 1, column, kBoxVertical, ' ', inner, kBoxVertical);
  PutBoxLine(row + 2, column, kBoxBottomLeft, kBoxHorizontal, inner, kBoxBottomRight);
  const uint8_t attr = MapAttr(AttrBright);
  const int32_t first = CellIndex(row + 1, column + 2);
  for (int i = 0; i < text.length; ++i) WriteCell(first + i, text.chars[i], attr);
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
