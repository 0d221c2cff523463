// Keys in the notation of the DOS tests, read by one parser: printable ASCII characters as typed
// on a US keyboard, and names in braces, in any case: the key table's names
// (platform/host/terminal/pc_keys.h: {Enter} {Esc} {Tab} {Backspace} {Space} {F1}..{F10} {Up}
// {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}), {Ctrl-A}..{Ctrl-Z}, {Pause} and
// {Ctrl-Break} (Ctrl with Pause: the BIOS puts key 0000h into its buffer and calls int 1Bh);
// {0xHHHH} for any word, {BreakAtCreate:n} (n 1-255), {NoteCursor} and {CriticalErrorMask:hh}
// (two hex digits), which are for KEYFEED alone. "{{" is a
// literal "{". From what it reads come the PC key words that KEYFEED types (DosSession's key
// scripts) and the key events of the emulators' key steps: QEMU's sendkey names under FreeDOS,
// GLFW's key codes under DOSBox-X, both made from the key table by scan code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DosKeyStroke {
  enum class Kind {
    kKey,            // a key's word: a character or a named key
    kWord,           // {0xHHHH}, {NoteCursor}, {CriticalErrorMask:hh}
    kBreakAtCreate,  // {BreakAtCreate:n}
    kPause,          // {Pause}, which gives no word
    kCtrlBreak,      // {Ctrl-Break}
  };
  Kind kind;
  uint16_t word;  // the key's word, the word given, or n
};
// The description's strokes; throws std::invalid_argument for anything else.
std::vector<DosKeyStroke> ParseKeyNotation(const std::string& description);

// PC key words (character in the low byte, US keyboard scan code in the high byte) for KEYFEED:
// {BreakAtCreate:n} is no key but the word FFnn, which makes KEYFEED bring a Ctrl-Break (key
// 0000h and int 1Bh) at the n-th file creation after the key before it was typed, and trace "1B"
// there. {NoteCursor} is the word FD00: KEYFEED notes the BIOS cursor in its trace ("10 row
// column") once the program asks for the key after it. {CriticalErrorMask:hh} is the word FEhh:
// at the next critical error the program's handler gets the allowed-actions byte ANDed with hh
// ({CriticalErrorMask:F7}: no Fail); the errors after it get DOS's own. Throws
// std::invalid_argument for what the notation does not give, and for {Pause} and {Ctrl-Break},
// which are no words.
std::vector<uint16_t> ParseKeys(const std::string& description);

// The keys as QEMU's sendkey names them ("shift-a", "ret", "ctrl-pause"), one entry a key;
// throws std::invalid_argument for what cannot be typed ({0xHHHH}, {BreakAtCreate:n}) and for
// what the notation does not give.
std::vector<std::string> QemuKeys(const std::string& description);

// The keys as GLFW's key codes held together, one chord a key (Shift or Ctrl first where the key
// needs it); throws as QemuKeys.
std::vector<std::vector<int>> GlfwChords(const std::string& description);
