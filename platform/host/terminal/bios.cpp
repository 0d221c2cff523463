// The BIOS services of the host: the display kind comes from the front end's colour decision,
// the cursor and border are remembered; the front end shows the cursor with the cells.
#include "platform/bios.h"

#include "platform/host/terminal/terminal.h"

namespace {

struct BiosState {
  BiosCursor cursor;
  uint8_t border = 0;
};
BiosState Bios;

}  // namespace

// Bits 4-5: 11 for 80x25 monochrome, 10 for 80x25 colour.
uint16_t BiosEquipmentWord() noexcept {
  return TerminalMonochrome() ? 0x0030 : 0x0020;
}

uint8_t BiosVideoMode() noexcept {
  return TerminalMonochrome() ? 7 : 3;
}

DisplayAdapter BiosDisplayAdapter() noexcept {
  return TerminalMonochrome() ? kAdapterMonochrome : kAdapterVga;
}

void BiosSetCursorShape(uint16_t shape) noexcept {
  Bios.cursor.shape = shape;
}

uint16_t BiosCursorShape() noexcept {
  return Bios.cursor.shape;
}

void BiosSetCursorPosition(uint8_t row, uint8_t column) noexcept {
  if (row >= 25 || column >= 80) return;
  Bios.cursor.row = row;
  Bios.cursor.column = column;
}

uint16_t BiosCursorPosition() noexcept {
  return static_cast<uint16_t>(Bios.cursor.row << 8 | Bios.cursor.column);
}

void BiosSetBorder(uint8_t colour) noexcept {
  Bios.border = colour;
}

void BiosBell() noexcept {
  TerminalBell();
}

BiosCursor BiosCursorState() noexcept {
  return Bios.cursor;
}

uint8_t BiosBorderColour() noexcept {
  return Bios.border;
}

void BiosReset() noexcept {
  Bios = BiosState();
}
