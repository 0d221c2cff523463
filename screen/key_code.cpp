#include "screen/key_code.h"

#include "platform/crt.h"
#include "platform/keyboard.h"

KeyCode ReadKeyCode() noexcept {
  const uint8_t c = ConsoleReadKey();
  if (c != 0) return c;
  // An extended key: the scan code follows. Codes 128-255 are one byte only, so scan codes of
  // 128 or more cannot be told apart and read as 0.
  const uint8_t scan = ConsoleReadKey();
  return scan < 128 ? static_cast<KeyCode>(128 + scan) : 0;
}

void FlushKeyboard() noexcept {
  while (CrtKeyPressed()) ReadKeyCode();
}
