// The keyboard: the BIOS keyboard buffer of 15 keys (a key is a character in the low byte and a
// scan code in the high byte) and console input without echo.
#pragma once

#include <cstdint>

// MS-DOS function 07h: waits for a key and returns its character; for a key whose character is 0
// the next call returns its scan code. No echo, no Ctrl-C handling.
[[nodiscard]] uint8_t ConsoleReadKey() noexcept;
// True while a key waits in the buffer (or a scan code is pending from ConsoleReadKey); the key
// stays there.
[[nodiscard]] bool KeyboardKeyWaiting() noexcept;
// Waits, without spinning, until KeyboardKeyWaiting would report a key. The key is not read.
void KeyboardWaitForKey() noexcept;
// Places a key at the end of the BIOS buffer; false when the buffer is full and the key is dropped.
[[nodiscard]] bool KeyboardStuff(uint16_t key) noexcept;
// Takes the break keys out of the BIOS buffer, keeping the other keys in their order: the 0000h
// word that Ctrl-Break leaves and Ctrl-C (and the BIOS's own break flag). Typed while the
// installer reads no keys, they would otherwise reach the command interpreter after it ends,
// which would then throw away the keys that the installer leaves there.
void KeyboardDropBreakKeys() noexcept;
