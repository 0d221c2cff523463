// The BIOS keyboard buffer of the host and MS-DOS console input over it. Keys reach the buffer
// from the front end (decoded terminal input or a key script) and from KeyboardStuff; nothing in
// it is ever handed to the host's shell. What the terminal sends while the buffer is full waits
// on the host, in order, and moves into the buffer as it empties, so that no typed or pasted key
// is lost; a keyboard flush (reading while a key waits) still takes those keys too.
#include "platform/keyboard.h"

#include <deque>

#include "platform/host/terminal/terminal.h"

namespace {

constexpr int kBufferKeys = kKeyboardBufferKeys;  // the BIOS ring has 16 slots, one always free
constexpr uint8_t kEsc = 27;
// Keys beyond the buffer kept on the host: a long paste, not an endless stream.
constexpr size_t kHeldKeys = 65536;

struct KeyboardState {
  uint16_t keys[kBufferKeys] = {};
  int head = 0;  // oldest key
  int count = 0;
  bool scanPending = false;  // function 07h returned 0; the scan code comes next
  uint8_t pendingScan = 0;
  bool endOfInput = false;
  std::deque<uint16_t> held;  // delivered while the buffer was full, oldest first
};
KeyboardState Keyboard;

bool Append(uint16_t key) noexcept {
  if (Keyboard.count == kBufferKeys) return false;
  Keyboard.keys[(Keyboard.head + Keyboard.count) % kBufferKeys] = key;
  ++Keyboard.count;
  return true;
}

uint16_t TakeKey() noexcept {
  const uint16_t key = Keyboard.keys[Keyboard.head];
  Keyboard.head = (Keyboard.head + 1) % kBufferKeys;
  --Keyboard.count;
  if (!Keyboard.held.empty()) {
    Append(Keyboard.held.front());
    Keyboard.held.pop_front();
  }
  return key;
}

}  // namespace

uint8_t ConsoleReadKey() noexcept {
  if (Keyboard.scanPending) {
    Keyboard.scanPending = false;
    return Keyboard.pendingScan;
  }
  TerminalActivate();
  if (Keyboard.count == 0 && !Keyboard.endOfInput) TerminalWaitForKeys();
  // With input gone, Esc ends whatever screen is waiting, as a cancellation does.
  if (Keyboard.count == 0) return kEsc;
  const uint16_t key = TakeKey();
  const uint8_t character = key & 0xFF;
  if (character == 0) {
    Keyboard.scanPending = true;
    Keyboard.pendingScan = key >> 8;
  }
  return character;
}

bool KeyboardKeyWaiting() noexcept {
  if (Keyboard.scanPending) return true;
  TerminalActivate();
  if (Keyboard.count == 0 && !Keyboard.endOfInput) TerminalPollKeys();
  return Keyboard.count > 0;
}

void KeyboardWaitForKey() noexcept {
  if (Keyboard.scanPending) return;
  TerminalActivate();
  if (Keyboard.count == 0 && !Keyboard.endOfInput) TerminalWaitForKeys();
  // After the end of input a wait brings one Esc, so that "wait, then read what waits" loops
  // end the screen instead of spinning.
  if (Keyboard.count == 0) Append(kEsc | 0x01 << 8);
}

bool KeyboardStuff(uint16_t key) noexcept {
  return Append(key);
}

// The model of the ring, as on MS-DOS: the break keys go, the others close up in their order.
// Nothing of it reaches the host's shell, but what a test reads of the buffer at the end is what
// the command interpreter would be given.
void KeyboardDropBreakKeys() noexcept {
  int kept = 0;
  for (int i = 0; i < Keyboard.count; ++i) {
    const uint16_t key = Keyboard.keys[(Keyboard.head + i) % kBufferKeys];
    if (key == 0 || (key & 0xFF) == 0x03) continue;
    Keyboard.keys[(Keyboard.head + kept) % kBufferKeys] = key;
    ++kept;
  }
  Keyboard.count = kept;
}

bool KeyboardDeliver(uint16_t key) noexcept {
  if (Keyboard.held.empty() && Append(key)) return true;
  if (Keyboard.held.size() < kHeldKeys) {
    Keyboard.held.push_back(key);
    return true;
  }
  TerminalBell();
  return false;
}

int KeyboardBufferCount() noexcept {
  return Keyboard.count;
}

uint16_t KeyboardBufferKey(int i) noexcept {
  return i >= 0 && i < Keyboard.count ? Keyboard.keys[(Keyboard.head + i) % kBufferKeys] : 0;
}

void KeyboardSetEndOfInput() noexcept {
  Keyboard.endOfInput = true;
}

bool KeyboardEndOfInput() noexcept {
  return Keyboard.endOfInput;
}

void KeyboardReset() noexcept {
  Keyboard = KeyboardState();
}
