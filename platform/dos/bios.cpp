// The PC BIOS services of platform/bios.h: interrupts 10h (video) and 11h (equipment).
#include "platform/bios.h"

#include "platform/dos/real_mode.h"

namespace {

constexpr uint8_t kVideo = 0x10;

InterruptRegs Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) noexcept {
  InterruptRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(kVideo, &r);
  return r;
}

}  // namespace

uint16_t BiosEquipmentWord() noexcept {
  InterruptRegs r;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(0x11, &r);
  return r.ax;
}

uint8_t BiosVideoMode() noexcept { return static_cast<uint8_t>(Video(0x0F00).ax & 0x7F); }

DisplayAdapter BiosDisplayAdapter() noexcept {
  // VGA and MCGA answer function 1Ah with the active display's code.
  const InterruptRegs combination = Video(0x1A00);
  if ((combination.ax & 0xFF) == 0x1A) {
    switch (combination.bx & 0xFF) {
      case 0x01: return kAdapterMonochrome;
      case 0x02: return kAdapterCga;
      case 0x04:
      case 0x05: return kAdapterEga;
      default: return kAdapterVga;
    }
  }
  // An EGA answers function 12h, BL 10h, with its memory size in BL.
  if ((Video(0x1200, 0x0010).bx & 0xFF) != 0x10) return kAdapterEga;
  return BiosVideoMode() == 7 ? kAdapterMonochrome : kAdapterCga;
}

void BiosSetCursorShape(uint16_t shape) noexcept { (void)Video(0x0100, 0, shape); }

uint16_t BiosCursorShape() noexcept { return Video(0x0300).cx; }

void BiosSetCursorPosition(uint8_t row, uint8_t column) noexcept {
  (void)Video(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column));
}

uint16_t BiosCursorPosition() noexcept { return Video(0x0300).dx; }

void BiosSetBorder(uint8_t colour) noexcept { (void)Video(0x0B00, colour); }

void BiosBell() noexcept { (void)Video(0x0E07); }
