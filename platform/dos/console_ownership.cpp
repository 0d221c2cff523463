// The console's interrupts and BREAK state, taken over for the run (console_ownership.h).
#include "platform/dos/console_ownership.h"

#include "platform/dos/real_mode.h"

namespace {

// A vector the installer hooks: its handler, and what it held before, to be put back.
struct HookedVector {
  uint8_t number;
  void (*handler)() noexcept;
  uint16_t savedOffset, savedSegment;
};
HookedVector hooked[] = {
    {0x1B, IgnoreBreak, 0, 0}, {0x23, IgnoreBreak, 0, 0}, {0x24, FailCriticalError, 0, 0}};
uint8_t savedBreakCheck;

// Function 25h.
void SetVector(uint8_t number, uint16_t segment, uint16_t offset) noexcept {
  InterruptRegs r;
  r.ax = static_cast<uint16_t>(0x2500 | number);
  r.dx = offset;
  r.ds = segment;
  CallInterrupt(0x21, &r);
}

}  // namespace

void TakeConsole() noexcept {
  for (HookedVector& v : hooked) {
    // Function 35h: ES:BX.
    const InterruptRegs r = Interrupt(0x21, static_cast<uint16_t>(0x3500 | v.number));
    v.savedOffset = r.bx;
    v.savedSegment = r.es;
    SetVector(v.number, ProgramSegment,
              static_cast<uint16_t>(reinterpret_cast<uintptr_t>(v.handler)));
  }
  // Function 33h: AL 0 reads the BREAK state into DL, AL 1 sets it from DL.
  savedBreakCheck = static_cast<uint8_t>(Interrupt(0x21, 0x3300).dx);
  Interrupt(0x21, 0x3301);
}

void GiveBackConsole() noexcept {
  Interrupt(0x21, 0x3301, 0, 0, savedBreakCheck);
  for (const HookedVector& v : hooked) SetVector(v.number, v.savedSegment, v.savedOffset);
}
