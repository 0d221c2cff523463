// In-process control of the host's screen and keyboard, for tests, benchmarks and fuzz targets:
// the front end they put in place (an InProcessFrontEnd, in_process_front_end.h, with the keys of
// a key script; or a CursesFrontEnd on a pty of theirs, terminal_curses.h), and what the
// program left in the cells, the BIOS and the keyboard buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TerminalFrontEnd;

// The front end from now on, until another is put in place; the harness keeps it alive meanwhile
// and gives it back itself (DosExit leaves it as it is).
void HostUseFrontEnd(TerminalFrontEnd& frontEnd) noexcept;
// The front end in use.
TerminalFrontEnd& HostFrontEnd() noexcept;

// Cells blank in attribute 7, cursor home with the default shape, border 0, keyboard buffer
// empty, end of input cleared, no screen capture, no accesses past the cells counted. The front
// end in use is left as it is, and so is the crt unit's state, the core's own: a test that needs
// it fresh sets Crt = CrtState() and calls CrtInit().
void HostResetScreen() noexcept;
// The keys in the BIOS keyboard buffer, oldest first: character in the low byte, scan code in the
// high byte.
std::vector<uint16_t> HostStuffedKeys();
// Their characters as text.
std::string HostStuffedText();
uint16_t HostCursorShape() noexcept;
// The BIOS cursor, rows and columns from 0.
int HostCursorRow() noexcept;
int HostCursorColumn() noexcept;
uint8_t HostBorderColour() noexcept;
// True once input has ended (a script used up, a terminal gone).
bool HostEndOfInput() noexcept;
// VideoRead and VideoWrite calls at an offset past the 80x25 cells since HostResetScreen (none
// from a correct caller: on MS-DOS they would reach memory that is not the screen), and the
// offset of the first of them.
uint32_t HostCellAccessesOutside(uint16_t* firstOffset = nullptr) noexcept;
// Screen records (platform/host/terminal/screen_dump.h): from now on one is kept at every wait;
// Take hands over those kept so far. HostScreenRecord is the record of the screen as it is now.
void HostCaptureScreens();
std::string HostTakeScreenRecords();
std::string HostScreenRecord();
