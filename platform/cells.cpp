#include "platform/cells.h"

namespace {

// One line of a frame from cell first: left, width times middle (or nothing), right.
void FrameLine(int32_t first, uint8_t left, uint8_t middle, int32_t width, uint8_t right,
               uint8_t attr, bool fill) noexcept {
  PutCell(first, left, attr);
  if (fill)
    for (int32_t i = 1; i <= width; ++i) PutCell(first + i, middle, attr);
  PutCell(first + 1 + width, right, attr);
}

}  // namespace

void PutCell(int32_t cell, uint8_t character, uint8_t attr) noexcept {
  if (!OnScreen(cell)) return;
  const auto offset = static_cast<uint16_t>(cell * 2);
  VideoWrite(offset, character);
  VideoWrite(static_cast<uint16_t>(offset + 1), attr);
}

void DrawFrame(int32_t row, int32_t column, int32_t height, int32_t width,
               const FrameGlyphs& glyphs, uint8_t attr, bool blankInterior) noexcept {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  FrameLine(CellIndex(row, column), glyphs.topLeft, glyphs.top, width, glyphs.topRight, attr, true);
  for (int32_t i = 1; i <= height; ++i)
    FrameLine(CellIndex(row + i, column), glyphs.side, ' ', width, glyphs.side, attr,
              blankInterior);
  FrameLine(CellIndex(row + height + 1, column), glyphs.bottomLeft, glyphs.bottom, width,
            glyphs.bottomRight, attr, true);
}
