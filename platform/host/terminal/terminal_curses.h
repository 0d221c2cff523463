// The terminal front end on ncurses: the cells in code page 437 glyphs and DOS colours on the
// normal screen (not the alternate one), sent through terminal_output.h, keys decoded from what
// the terminal sends. ncurses keeps the terminal's modes and type.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The colour count of the terminal that TERM names, looked up without any output. When standard
// output is a terminal that cannot show the screen (TERM not set, a type unknown here, one that
// cannot move the cursor), ends the program with a one-line message on standard error and exit
// code 200. -1 for an unknown type on an output that is not a terminal.
int CursesCheckTerminal() noexcept;
// Takes over the terminal on inFd/outFd. Ends the program with a message and exit code 200 when
// the terminal type cannot be used. A terminal smaller than 80x25 gets a notice until it grows
// (then the cells are shown); Esc meanwhile ends the program with a message and exit code 200.
void CursesStart(int inFd, int outFd, bool monochrome) noexcept;
bool CursesActive() noexcept;
// For tests: the terminal's input is read through readInput (nullptr: read(2)).
void CursesSetRead(ssize_t (*readInput)(int fd, void* buffer, size_t count)) noexcept;
// Brings the terminal up to date with the cells and the cursor.
void CursesShow() noexcept;
// Reads what the terminal has sent and delivers the decoded keys. With wait, blocks (showing the
// cells first) until a key was delivered or input ended.
void CursesReadKeys(bool wait) noexcept;
void CursesBell() noexcept;
// Gives the terminal back: modes restored, cursor visible at the crt cursor, last screen kept.
void CursesStop() noexcept;
void CursesSuspend() noexcept;
void CursesResume() noexcept;
