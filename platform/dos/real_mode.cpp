// An interrupt with the few registers that the BIOS and keyboard services take.
#include "platform/dos/real_mode.h"

InterruptRegs Interrupt(uint8_t number, uint16_t ax, uint16_t bx, uint16_t cx,
                        uint16_t dx) noexcept {
  InterruptRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(number, &r);
  return r;
}
