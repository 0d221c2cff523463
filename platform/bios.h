// The PC BIOS services the installer uses: equipment word, video mode and adapter, cursor,
// border, bell.
#pragma once

#include <cstdint>

// Interrupt 11h. Bits 4-5 both set: initial video mode 80x25 monochrome.
[[nodiscard]] uint16_t BiosEquipmentWord() noexcept;
// The current video mode (interrupt 10h function 0Fh): 7 monochrome, 3 80x25 colour, 2 80x25 grey.
[[nodiscard]] uint8_t BiosVideoMode() noexcept;
// The display adapter class, as the crt unit names it.
enum DisplayAdapter : uint8_t {
  kAdapterMonochrome = 0,  // MDA or Hercules
  kAdapterCga = 1,
  kAdapterEga = 2,
  kAdapterVga = 3,
};
[[nodiscard]] DisplayAdapter BiosDisplayAdapter() noexcept;
// Interrupt 10h function 01h: start scan line in the high byte, end scan line in the low byte.
void BiosSetCursorShape(uint16_t shape) noexcept;
[[nodiscard]] uint16_t BiosCursorShape() noexcept;
// Interrupt 10h function 02h, page 0; rows and columns from 0.
void BiosSetCursorPosition(uint8_t row, uint8_t column) noexcept;
// Interrupt 10h function 03h, page 0: the row in the high byte, the column in the low byte.
[[nodiscard]] uint16_t BiosCursorPosition() noexcept;
// Interrupt 10h function 0Bh: the border (overscan) colour.
void BiosSetBorder(uint8_t colour) noexcept;
// The bell, as BEL written through the BIOS teletype.
void BiosBell() noexcept;
