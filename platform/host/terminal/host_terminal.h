// What the rest of the host platform asks of the terminal front end.
#pragma once

// Puts the terminal back as the installer found it (modes, cursor visible), leaving the last
// screen shown; safe to call more than once and from a signal handler's exit path.
void HostRestoreTerminal() noexcept;
// Hands the terminal to a child program, and takes it back afterwards, showing the cells again.
void HostSuspendTerminal() noexcept;
void HostResumeTerminal() noexcept;
// Whether the installer's screens were shown on a terminal, which the user then has back.
bool HostShownOnTerminal() noexcept;
