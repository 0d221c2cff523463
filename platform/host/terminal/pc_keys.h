// The keys of a US PC keyboard, in one table: the scan code that the BIOS gives with each, what it
// types without and with Shift, the name that key scripts and key steps give it, and the names that
// other programs give the same key (QEMU's sendkey; GLFW's key codes, which the WebAssembly
// emulators and the browser page take). Everything else that names keys is made from it: the
// words of typed characters, the key scripts' names (key_script.h), the key steps of the DOS
// tests and the page's table.
//
// A PC key word holds the character in the low byte and the scan code in the high byte; an
// extended key (F1, Up, ...) has character 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C,
                  kScanCtrl = 0x1D, kScanShift = 0x2A, kScanSpace = 0x39, kScanF1 = 59,
                  kScanF10 = 68, kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
                  kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81, kScanIns = 82,
                  kScanDel = 83;

struct PcKey {
  uint8_t scan;
  char plain, shifted;  // what it types without and with Shift; 0: nothing
  const char* name;     // its name in braces and key scripts ("Enter"); null: named by plain
  const char* qemu;     // QEMU's sendkey name; null: plain, as typed
  int glfw;             // GLFW's key code; 0: plain, as typed, in upper case
};

// Every key that gives the BIOS a key word, in the order of their scan codes.
inline constexpr PcKey kPcKeys[] = {
    {kScanEsc, 27, 0, "Esc", "esc", 256},
    {0x02, '1', '!', nullptr, nullptr, 0},
    {0x03, '2', '@', nullptr, nullptr, 0},
    {0x04, '3', '#', nullptr, nullptr, 0},
    {0x05, '4', '$', nullptr, nullptr, 0},
    {0x06, '5', '%', nullptr, nullptr, 0},
    {0x07, '6', '^', nullptr, nullptr, 0},
    {0x08, '7', '&', nullptr, nullptr, 0},
    {0x09, '8', '*', nullptr, nullptr, 0},
    {0x0A, '9', '(', nullptr, nullptr, 0},
    {0x0B, '0', ')', nullptr, nullptr, 0},
    {0x0C, '-', '_', nullptr, "minus", 0},
    {0x0D, '=', '+', nullptr, "equal", 0},
    {kScanBackspace, 8, 0, "Backspace", "backspace", 259},
    {kScanTab, 9, 0, "Tab", "tab", 258},
    {0x10, 'q', 'Q', nullptr, nullptr, 0},
    {0x11, 'w', 'W', nullptr, nullptr, 0},
    {0x12, 'e', 'E', nullptr, nullptr, 0},
    {0x13, 'r', 'R', nullptr, nullptr, 0},
    {0x14, 't', 'T', nullptr, nullptr, 0},
    {0x15, 'y', 'Y', nullptr, nullptr, 0},
    {0x16, 'u', 'U', nullptr, nullptr, 0},
    {0x17, 'i', 'I', nullptr, nullptr, 0},
    {0x18, 'o', 'O', nullptr, nullptr, 0},
    {0x19, 'p', 'P', nullptr, nullptr, 0},
    {0x1A, '[', '{', nullptr, "bracket_left", 0},
    {0x1B, ']', '}', nullptr, "bracket_right", 0},
    {kScanEnter, 13, 0, "Enter", "ret", 257},
    {0x1E, 'a', 'A', nullptr, nullptr, 0},
    {0x1F, 's', 'S', nullptr, nullptr, 0},
    {0x20, 'd', 'D', nullptr, nullptr, 0},
    {0x21, 'f', 'F', nullptr, nullptr, 0},
    {0x22, 'g', 'G', nullptr, nullptr, 0},
    {0x23, 'h', 'H', nullptr, nullptr, 0},
    {0x24, 'j', 'J', nullptr, nullptr, 0},
    {0x25, 'k', 'K', nullptr, nullptr, 0},
    {0x26, 'l', 'L', nullptr, nullptr, 0},
    {0x27, ';', ':', nullptr, "semicolon", 0},
    {0x28, '\'', '"', nullptr, "apostrophe", 0},
    {0x29, '`', '~', nullptr, "grave_accent", 0},
    {0x2B, '\\', '|', nullptr, "backslash", 0},
    {0x2C, 'z', 'Z', nullptr, nullptr, 0},
    {0x2D, 'x', 'X', nullptr, nullptr, 0},
    {0x2E, 'c', 'C', nullptr, nullptr, 0},
    {0x2F, 'v', 'V', nullptr, nullptr, 0},
    {0x30, 'b', 'B', nullptr, nullptr, 0},
    {0x31, 'n', 'N', nullptr, nullptr, 0},
    {0x32, 'm', 'M', nullptr, nullptr, 0},
    {0x33, ',', '<', nullptr, "comma", 0},
    {0x34, '.', '>', nullptr, "dot", 0},
    {0x35, '/', '?', nullptr, "slash", 0},
    {kScanSpace, ' ', ' ', "Space", "spc", 0},
    {kScanF1, 0, 0, "F1", "f1", 290},
    {kScanF1 + 1, 0, 0, "F2", "f2", 291},
    {kScanF1 + 2, 0, 0, "F3", "f3", 292},
    {kScanF1 + 3, 0, 0, "F4", "f4", 293},
    {kScanF1 + 4, 0, 0, "F5", "f5", 294},
    {kScanF1 + 5, 0, 0, "F6", "f6", 295},
    {kScanF1 + 6, 0, 0, "F7", "f7", 296},
    {kScanF1 + 7, 0, 0, "F8", "f8", 297},
    {kScanF1 + 8, 0, 0, "F9", "f9", 298},
    {kScanF10, 0, 0, "F10", "f10", 299},
    {kScanHome, 0, 0, "Home", "home", 268},
    {kScanUp, 0, 0, "Up", "up", 265},
    {kScanPgUp, 0, 0, "PgUp", "pgup", 266},
    {kScanLeft, 0, 0, "Left", "left", 263},
    {kScanRight, 0, 0, "Right", "right", 262},
    {kScanEnd, 0, 0, "End", "end", 269},
    {kScanDown, 0, 0, "Down", "down", 264},
    {kScanPgDn, 0, 0, "PgDn", "pgdn", 267},
    {kScanIns, 0, 0, "Ins", "insert", 260},
    {kScanDel, 0, 0, "Del", "delete", 261},
};
// The keys held with others, and Pause, which gives the BIOS no key word: with Ctrl it is
// Ctrl-Break (the BIOS puts key 0000h into its buffer and calls int 1Bh).
inline constexpr PcKey kPcShift = {kScanShift, 0, 0, nullptr, "shift", 340};
inline constexpr PcKey kPcCtrl = {kScanCtrl, 0, 0, nullptr, "ctrl", 341};
inline constexpr PcKey kPcPause = {0, 0, 0, "Pause", "pause", 284};

constexpr uint16_t PcExtendedKey(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}
// The key of a typed character of code page 437, with the scan code of its key on a US keyboard:
// Ctrl with a letter's key for 1 to 26, Ctrl-Enter for 10, and scan code 0 for characters that no
// key gives directly, as when typed with Alt and the keypad.
uint16_t PcCharacterKey(uint8_t character) noexcept;

// The key of the scan code; null when the table has none.
const PcKey* PcKeyOfScan(uint8_t scan) noexcept;
// The key word of a key's name as braces and key scripts write it: a name of the table, "F" and
// a number of one or two digits for F1 to F10, or "Ctrl-" and a letter; in any case, or only as
// the table spells it (and "Ctrl-" with a capital letter). False for any other name.
bool PcKeyOfName(const std::string& name, bool anyCase, uint16_t* word);

// The key held with a key's own to type the key word: Shift, Ctrl, or none.
enum class PcModifier { kNone, kShift, kCtrl };
// The key that types the word and the modifier held with it; null when no key of the table
// types it (a character without a key, a word of another scan code).
const PcKey* PcKeyTyping(uint16_t word, PcModifier* modifier) noexcept;
// What QEMU's sendkey and GLFW call the key.
std::string QemuKeyName(const PcKey& key);
int GlfwKeyCode(const PcKey& key);
