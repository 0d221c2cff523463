// The PC BIOS services of platform/bios.h: interrupts 10h (video) and 11h (equipment).
#include "platform/bios.h"

#include "platform/dos/real_mode.h"

namespace {

constexpr uint8_t kVideo = 0x10;

}  // namespace

uint16_t BiosEquipmentWord() noexcept {
  return Interrupt(0x11, 0).ax;
}

uint8_t BiosVideoMode() noexcept {
  return static_cast<uint8_t>(Interrupt(kVideo, 0x0F00).ax & 0x7F);
}

DisplayAdapter BiosDisplayAdapter() noexcept {
  // VGA and MCGA answer function 1Ah with the active display's code.
  const InterruptRegs combination = Interrupt(kVideo, 0x1A00);
  if ((combination.ax & 0xFF) == 0x1A) {
    switch (combination.bx & 0xFF) {
      case 0x01:
        return kAdapterMonochrome;
      case 0x02:
        return kAdapterCga;
      case 0x04:
      case 0x05:
        return kAdapterEga;
      default:
        return kAdapterVga;
    }
  }
  // An EGA answers function 12h, BL 10h, with its memory size in BL.
  if ((Interrupt(kVideo, 0x1200, 0x0010).bx & 0xFF) != 0x10) return kAdapterEga;
  return BiosVideoMode() == 7 ? kAdapterMonochrome : kAdapterCga;
}

void BiosSetCursorShape(uint16_t shape) noexcept {
  Interrupt(kVideo, 0x0100, 0, shape);
}

uint16_t BiosCursorShape() noexcept {
  return Interrupt(kVideo, 0x0300).cx;
}

void BiosSetCursorPosition(uint8_t row, uint8_t column) noexcept {
  Interrupt(kVideo, 0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));
}

uint16_t BiosCursorPosition() noexcept {
  return Interrupt(kVideo, 0x0300).dx;
}

void BiosSetBorder(uint8_t colour) noexcept {
  Interrupt(kVideo, 0x0B00, colour);
}

void BiosBell() noexcept {
  Interrupt(kVideo, 0x0E07);
}
