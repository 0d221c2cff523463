// What the rest of the host platform (the process, the start-up) asks of the front end in use.
#pragma once

// The program ends: its own front end puts the terminal back as the installer found it (modes,
// cursor visible), leaving the last screen shown, or, when the screens were never shown, writes
// the console text as plain lines; the exit screen is recorded as the process ends. Only the
// first call does anything. A harness's front end (host_testing.h) is left to the harness.
void HostRestoreTerminal() noexcept;
// Hands the terminal to a child program, and takes it back afterwards, showing the cells again.
void HostSuspendTerminal() noexcept;
void HostResumeTerminal() noexcept;
// Whether the program's own screens were shown on a terminal, which the user then has back.
bool HostShownOnTerminal() noexcept;
