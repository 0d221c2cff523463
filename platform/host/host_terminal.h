// What the rest of the host platform asks of the terminal front end.
#pragma once

#include <cstdint>

// Puts the terminal back as the installer found it (modes, cursor visible), leaving the last
// screen shown; safe to call more than once and from a signal handler's exit path.
void HostRestoreTerminal() noexcept;
// The same at the end of the program, which ends with exitCode right after (DosExit): the exit
// code goes into the last screen record (VELOMAR_SCREENS).
void HostEndTerminal(uint8_t exitCode) noexcept;
// Hands the terminal to a child program, and takes it back afterwards, showing the cells again.
void HostSuspendTerminal() noexcept;
void HostResumeTerminal() noexcept;
