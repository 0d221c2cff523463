// Direct writing of the 80x25 cell screen. Rows and columns given to these primitives, and to the
// field editor, count from 0; those given to the crt unit (platform/crt.h) count from 1, as in
// TPCRT. The symbolic attribute codes stand for roles and are mapped to real attributes for
// colour or monochrome displays; every other value is a real attribute.
#pragma once

#include <cstdint>

#include "screen/text.h"

using ScreenAttr = uint8_t;
constexpr ScreenAttr AttrText = 131;    // normal text, frames, scale
constexpr ScreenAttr AttrBright = 132;  // highlighted text, entered values, gauge ticks
constexpr ScreenAttr AttrField = 212;   // field while edited, filled gauge cells

ScreenAttr MapAttr(ScreenAttr code) noexcept;
// Consecutive cells from (row, column), wrapping into the next row; nothing is clipped.
void PutText(const Text& text, uint8_t row, uint8_t column, ScreenAttr code) noexcept;
void PutChar(uint8_t c, uint8_t row, uint8_t column, ScreenAttr code) noexcept;
uint8_t GetCell(int16_t row, int16_t column) noexcept;
void PaintAttr(uint8_t count, uint8_t row, uint8_t column, ScreenAttr code) noexcept;
// A single-line box of height inner rows and width inner columns, interior blanked, in AttrText.
void DrawBox(int16_t row, int16_t column, int16_t height, int16_t width) noexcept;
// A three-row box around one line of text, the text in AttrBright.
void DrawTextBox(const Text& text, int16_t row, int16_t column) noexcept;
void CursorOn() noexcept;
void CursorOff() noexcept;
// The hint on row 0, ^A (character 1) toggling between attributes 3 and 14, blanked to column 67.
void ShowHintLine(const Text& hint) noexcept;
// The frame of every full screen but the title screen.
void StandardScreen(const Text& title, const Text& hint) noexcept;
// The title of that frame on the directory prompts, the integrity test's screens and the progress
// screen; the terms screen has its own.
extern const char InstallationTitle[];
// A 57-cell gauge in a box (rows 12-17, columns 10-70), tick row on row 15 from column 12.
void ProgressGauge(const Text& title) noexcept;
constexpr uint8_t kGaugeRow = 15;
constexpr uint8_t kGaugeColumn = 12;
constexpr int32_t kGaugeCells = 57;
// The filled cells for a piece of work of total units with remaining units still to do: the work
// done times 57 divided by total, truncated, and kept to 0..57 (nothing when total is 0 or less).
// Computed in 64 bits: the same as the 32-bit product and division wherever those do not overflow
// (a total of up to 37,675,151), and right beyond.
uint8_t GaugeCells(int32_t total, int64_t remaining) noexcept;
// Clears the screen, shows the cursor, says "Velomar installation cancelled." and ends with 0.
[[noreturn]] void CancelInstall() noexcept;
