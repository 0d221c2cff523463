// The keyboard of platform/keyboard.h: console input through MS-DOS function 07h, the BIOS
// keyboard buffer through interrupt 16h.
#include "platform/keyboard.h"

#include "platform/dos/real_mode.h"

namespace {

// Function 07h returns an extended key as 0 and keeps its scan code for the next call; the
// buffer no longer shows it by then.
bool scanCodePending = false;

InterruptRegs Interrupt(uint8_t number, uint16_t ax, uint16_t cx = 0) noexcept {
  InterruptRegs r;
  r.ax = ax;
  r.cx = cx;
  r.ds = r.es = ProgramSegment;
  CallInterrupt(number, &r);
  return r;
}

}  // namespace

uint8_t ConsoleReadKey() noexcept {
  const uint8_t c = static_cast<uint8_t>(Interrupt(0x21, 0x0700).ax);
  scanCodePending = c == 0 && !scanCodePending;
  return c;
}

// Function 01h of interrupt 16h looks at the buffer without taking the key. Unlike MS-DOS
// function 0Bh it does not act on a Ctrl-C waiting there, which the installer reads as a key.
bool KeyboardKeyWaiting() noexcept {
  if (scanCodePending) return true;
  return (Interrupt(0x16, 0x0100).flags & kZeroFlag) == 0;
}

void KeyboardWaitForKey() noexcept {
  while (!KeyboardKeyWaiting()) WaitForInterrupt();
}

bool KeyboardStuff(uint16_t key) noexcept {
  // Function 05h of an AT BIOS: AL 0 when stored, 1 when the buffer is full.
  return (Interrupt(0x16, 0x0500, key).ax & 0xFF) == 0;
}
