// One byte per key press: the character code, or 128 + scan code for an extended key (0 when the
// scan code is 128 or more).
#pragma once

#include <cstdint>

using KeyCode = uint8_t;
constexpr KeyCode kKeyBackspace = 8;
constexpr KeyCode kKeyEnter = 13;
constexpr KeyCode kKeyCtrlN = 14;
constexpr KeyCode kKeyCtrlY = 25;
constexpr KeyCode kKeyEsc = 27;
constexpr KeyCode kKeyF1 = 187;
constexpr KeyCode kKeyF9 = 195;
constexpr KeyCode kKeyF10 = 196;
constexpr KeyCode kKeyHome = 199;
constexpr KeyCode kKeyUp = 200;
constexpr KeyCode kKeyPgUp = 201;
constexpr KeyCode kKeyLeft = 203;
constexpr KeyCode kKeyRight = 205;
constexpr KeyCode kKeyEnd = 207;
constexpr KeyCode kKeyDown = 208;
constexpr KeyCode kKeyPgDn = 209;
constexpr KeyCode kKeyIns = 210;
constexpr KeyCode kKeyDel = 211;

// Waits for a key and returns its KeyCode.
KeyCode ReadKeyCode() noexcept;
// Reads and discards keys while one waits.
void FlushKeyboard() noexcept;
