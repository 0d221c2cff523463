// The seam between the host's platform services (video cells, keyboard, BIOS) and the front end
// in use, which shows the cells and brings keys (terminal_front_end.h).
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
// Reads and writes at an offset past the cells since VideoClearCells (the caller's fault: on
// MS-DOS they would reach memory that is not the screen), and the offset of the first of them.
uint32_t VideoAccessesOutside(uint16_t* firstOffset) noexcept;

struct BiosCursor {
  uint8_t row = 0, column = 0;
  uint16_t shape = 0x0607;
};
BiosCursor BiosCursorState() noexcept;
uint8_t BiosBorderColour() noexcept;
// Cursor home, default shape, border 0.
void BiosReset() noexcept;

// ---- The front end in use, terminal.cpp ----

class TerminalFrontEnd;

// The program's own front end from now on (front_end_choice.h): as the process ends it is given
// back and the exit screen recorded (screen_dump.h). A harness puts its own in place through
// HostUseFrontEnd (host_testing.h) and gives it back itself. Before either, the front end in use
// shows nothing and has no keys.
void TerminalUseProgramFrontEnd(TerminalFrontEnd& frontEnd) noexcept;

// What the keyboard, the BIOS and the video memory ask of the front end in use
// (terminal_front_end.h). Activate starts it (the key script read, the terminal taken over) if it
// has not started; WaitForKeys records the screen first (VELOMAR_SCREENS, a test's capture).
bool TerminalMonochrome() noexcept;
void TerminalActivate() noexcept;
void TerminalCellsChanged() noexcept;
void TerminalPollKeys() noexcept;
void TerminalWaitForKeys() noexcept;
void TerminalBell() noexcept;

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
