// The keyboard of platform/keyboard.h: console input through MS-DOS (which keeps the scan code of
// an extended key for the next call), and the BIOS keyboard buffer through interrupt 16h.
#include "platform/keyboard.h"

#include "platform/dos/real_mode.h"

namespace {

InterruptRegs Dos(uint16_t ax) noexcept {
  InterruptRegs r;
  r.ax = ax;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(0x21, &r);
  return r;
}

}  // namespace

uint8_t ConsoleReadKey() noexcept { return static_cast<uint8_t>(Dos(0x0700).ax); }

// Function 0Bh also sees a scan code that function 07h still holds.
bool KeyboardKeyWaiting() noexcept { return (Dos(0x0B00).ax & 0xFF) != 0; }

void KeyboardWaitForKey() noexcept {
  while (!KeyboardKeyWaiting()) WaitForInterrupt();
}

bool KeyboardStuff(uint16_t key) noexcept {
  // Function 05h of an AT BIOS: AL 0 when stored, 1 when the buffer is full.
  InterruptRegs r;
  r.ax = 0x0500;
  r.cx = key;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(0x16, &r);
  return (r.ax & 0xFF) == 0;
}
