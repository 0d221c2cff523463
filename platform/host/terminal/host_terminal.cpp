// The terminal's part in the ways out of the program and around child programs.
#include "platform/host/terminal/host_terminal.h"

#include "platform/host/terminal/terminal.h"

void HostRestoreTerminal() noexcept {
  TerminalExit(-1);
}

void HostEndTerminal(uint8_t exitCode) noexcept {
  TerminalExit(exitCode);
}

void HostSuspendTerminal() noexcept {
  TerminalSuspend();
}

void HostResumeTerminal() noexcept {
  TerminalResume();
}

bool HostShownOnTerminal() noexcept {
  return TerminalShown();
}
