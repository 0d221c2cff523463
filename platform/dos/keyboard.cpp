// The keyboard of platform/keyboard.h: console input through MS-DOS function 07h, the BIOS
// keyboard buffer through interrupt 16h.
#include "platform/keyboard.h"

#include "platform/dos/real_mode.h"

namespace {

// Function 07h returns an extended key as 0 and keeps its scan code for the next call; the
// buffer no longer shows it by then.
bool scanCodePending = false;

}  // namespace

// Function 07h reads only a key that waits whole: a 0000h word in the buffer (what Ctrl-Break
// leaves) would read as the 0 of an extended key and take the next key's character as its scan
// code.
uint8_t ConsoleReadKey() noexcept {
  KeyboardWaitForKey();
  const uint8_t c = static_cast<uint8_t>(Interrupt(0x21, 0x0700).ax);
  scanCodePending = c == 0 && !scanCodePending;
  return c;
}

// Function 01h of interrupt 16h looks at the buffer without taking the key. Unlike MS-DOS
// function 0Bh it does not act on a Ctrl-C waiting there, which the installer reads as a key.
// A 0000h word is no key: it is taken out with function 00h and dropped.
bool KeyboardKeyWaiting() noexcept {
  if (scanCodePending) return true;
  for (;;) {
    const InterruptRegs r = Interrupt(0x16, 0x0100);
    if ((r.flags & kZeroFlag) != 0) return false;
    if (r.ax != 0) return true;
    Interrupt(0x16, 0x0000);
  }
}

// While it waits, the installer tells a multitasker that it is idle (interrupt 2Fh function
// 1680h, release the time slice), then halts until the next interrupt: a key typed wakes it.
void KeyboardWaitForKey() noexcept {
  while (!KeyboardKeyWaiting()) {
    Interrupt(0x2F, 0x1680);
    if (!KeyboardKeyWaiting()) WaitForInterrupt();
  }
}

bool KeyboardStuff(uint16_t key) noexcept {
  // Function 05h of an AT BIOS: AL 0 when stored, 1 when the buffer is full.
  return (Interrupt(0x16, 0x0500, 0, key).ax & 0xFF) == 0;
}

// The ring is compacted in place by DropBreakKeysFromRing (real_mode.S).
void KeyboardDropBreakKeys() noexcept {
  DropBreakKeysFromRing();
}
