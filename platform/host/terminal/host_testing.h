// In-process control of the host's screen and keyboard, for tests: no terminal is ever used once
// HostResetScreen or HostScriptKeys has been called; keys come from a script in the key script
// format (platform/host/terminal/key_script.h), delivered one burst each time the program waits for a key
// with an empty buffer. When the script is used up, every read gives Esc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Cells blank in attribute 7, cursor home with the default shape, border 0, keyboard buffer
// empty, end of input cleared, no script, bell count 0, no screen capture, and a colour display
// (monochrome when NO_COLOR is set). The crt unit's state is the core's own: a test that needs it
// fresh sets Crt = CrtState() and calls CrtInit().
void HostResetScreen() noexcept;
// Replaces the script (bursts not delivered yet are forgotten); false, with the reason in error,
// when it does not parse.
bool HostScriptKeys(const char* script, std::string* error = nullptr);
int HostBellCount() noexcept;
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
// True once input has ended (the script is used up).
bool HostEndOfInput() noexcept;
// The display kind that the BIOS reports from now on.
void HostSetMonochrome(bool monochrome) noexcept;
// From now on check is called with the offset of every VideoRead and VideoWrite, before the
// access (nullptr: none); HostResetScreen keeps it.
void HostSetVideoAccessCheck(void (*check)(uint16_t offset)) noexcept;
// Screen records (platform/host/terminal/screen_dump.h): from now on one is kept at every wait; Take
// hands over those kept so far. HostScreenRecord is the record of the screen as it is now.
void HostCaptureScreens();
std::string HostTakeScreenRecords();
std::string HostScreenRecord();

// The real terminal front end on a terminal of the caller's (a pty, for the benchmark and the
// terminal tests); TERM names its type. Show brings it up to date with the cells now, as before
// a key wait; Detach gives it back.
void HostAttachTerminal(int fd, bool monochrome);
void HostShowTerminal() noexcept;
void HostDetachTerminal() noexcept;
// From now on the front end reads the terminal through readInput, which may fail as read(2)
// does (nullptr: read(2) itself).
void HostSetTerminalRead(ssize_t (*readInput)(int fd, void* buffer, size_t count)) noexcept;
