// The 80x25 cells of the screen as one array: cell (row, column) at index row * 80 + column, both
// counted from 0. The one writer of a cell, with the one rule for cells off the screen, and the
// one frame drawer: the installer's screen primitives (screen/screen_primitives.h, from 0) and the
// crt unit (platform/crt.h, from 1) both write through them.
#pragma once

#include <cstdint>

#include "platform/video.h"

constexpr int32_t kScreenCells = kScreenRows * kScreenColumns;

constexpr int32_t CellIndex(int32_t row, int32_t column) {
  return row * kScreenColumns + column;
}
// A run of cells goes on from column 79 into the next row; a cell before the first or past the
// last is never touched: on MS-DOS that memory is not the screen's.
constexpr bool OnScreen(int32_t cell) {
  return cell >= 0 && cell < kScreenCells;
}

void PutCell(int32_t cell, uint8_t character, uint8_t attr) noexcept;

// The characters of a frame: its corners, top and bottom lines and sides.
struct FrameGlyphs {
  uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
};
// A frame around height rows and width columns (none for a count below 1), its top-left corner
// the cell at (row, column): line by line from the top, every cell in attr, the interior blanked
// in attr with blankInterior and untouched without.
void DrawFrame(int32_t row, int32_t column, int32_t height, int32_t width,
               const FrameGlyphs& glyphs, uint8_t attr, bool blankInterior) noexcept;
