// Keys in the notation of the DOS tests: the PC key words that KEYFEED types (DosSession's key
// scripts), and the key names of QEMU's sendkey that the FreeDOS machine types key steps with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PC key words (character in the low byte, US keyboard scan code in the high byte) from a
// readable description: plain printable ASCII characters as typed, and names in braces, any
// case: {Enter} {Esc} {Tab} {Backspace} {Space} {F1}..{F10} {Up} {Down} {Left} {Right} {Home}
// {End} {PgUp} {PgDn} {Ins} {Del}, {Ctrl-A}..{Ctrl-Z}, and {0xHHHH} for any word. "{{" is a
// literal "{". {BreakAtCreate:n} (n 1-255) is no key: KEYFEED makes a Ctrl-Break (key 0000h and
// int 1Bh) come at the n-th file creation after the key before it was typed, and traces "1B"
// there. Throws std::invalid_argument for anything else.
std::vector<uint16_t> ParseKeys(const std::string& description);

// Keys in the notation of a key step as QEMU's sendkey names them ("shift-a", "ret",
// "ctrl-pause"), one entry a key; throws std::invalid_argument for what cannot be typed
// ({0xHHHH}, {BreakAtCreate:n}) and for what ParseKeys refuses.
std::vector<std::string> QemuKeys(const std::string& description);
