// The seam between the host's platform services (video cells, keyboard, BIOS) and the front end
// that shows the cells and brings keys: nothing (before the first keyboard use), a real terminal
// through ncurses, or a key script (VELOMAR_KEYS, or HostScriptKeys in tests).
#pragma once

#include <cstdint>
#include <string>

// ---- Cells and BIOS state, owned by video.cpp and bios.cpp ----

// The 4,000 bytes of the cell array, row by row, character then attribute.
const uint8_t* VideoCells() noexcept;
// Blanks in attribute 7 everywhere.
void VideoClearCells() noexcept;
// Bumped on every change of a cell; the front end compares it with what it showed.
uint32_t VideoChangeCount() noexcept;

struct BiosCursor {
  uint8_t row = 0, column = 0;
  uint16_t shape = 0x0607;
};
BiosCursor BiosCursorState() noexcept;
uint8_t BiosBorderColour() noexcept;
// Cursor home, default shape, border 0.
void BiosReset() noexcept;

// ---- The front end, terminal.cpp ----

// Whether the display is monochrome: decided once (NO_COLOR, the terminal's colour count, or a
// test's HostSetMonochrome) without touching the screen.
bool TerminalMonochrome() noexcept;
// Starts the front end if it has not started: the key script when one is named, the terminal
// otherwise. Ends the program with a message when there is neither a script nor a terminal.
void TerminalActivate() noexcept;
// A cell changed: the terminal is brought up to date now and then (not per cell).
void TerminalCellsChanged() noexcept;
// Moves keys that have arrived into the keyboard buffer without waiting.
void TerminalPollKeys() noexcept;
// Shows the cells, then waits until at least one key has been placed in the keyboard buffer or
// input has ended (KeyboardEndOfInput).
void TerminalWaitForKeys() noexcept;
void TerminalBell() noexcept;
int TerminalBellCount() noexcept;

// Shows the last screen and gives the terminal back (or, when it was never used, writes the
// console text as plain lines); records the exit screen. Only the first call does anything.
// exitCode < 0 when unknown.
void TerminalExit(int exitCode) noexcept;
// Whether the screens were shown on a terminal (not a key script, not in process).
bool TerminalShown() noexcept;
void TerminalSuspend() noexcept;
void TerminalResume() noexcept;

// For in-process tests (host_testing.h): keys from a script given as text, never a terminal.
void TerminalUseInProcess() noexcept;
void TerminalSetMonochrome(bool monochrome) noexcept;
bool TerminalSetScript(const char* script, std::string& error);
void TerminalResetInProcess() noexcept;
// The terminal front end on a terminal of the caller's, and back to in-process keys.
void TerminalAttach(int fd, bool monochrome) noexcept;
void TerminalDetach() noexcept;

// ---- The BIOS keyboard buffer, keyboard.cpp ----

constexpr int kKeyboardBufferKeys = 15;
// A decoded key into the buffer, or, while the buffer is full, held on the host until there is
// room; false (and the bell) only when the host holds 65,536 keys already.
bool KeyboardDeliver(uint16_t key) noexcept;
int KeyboardBufferCount() noexcept;
// Key i (0 the oldest) of the buffer.
uint16_t KeyboardBufferKey(int i) noexcept;
// Input is over (script used up, end of file or hang-up): every read from now on gives Esc.
void KeyboardSetEndOfInput() noexcept;
bool KeyboardEndOfInput() noexcept;
// Empties the buffer, forgets a pending scan code and clears end of input.
void KeyboardReset() noexcept;
