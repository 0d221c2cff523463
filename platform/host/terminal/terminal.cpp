// The front end in use: what the keyboard, BIOS and video memory ask of it, and its part in the
// ways out of the program and around child programs.
#include "platform/host/terminal/terminal.h"

#include <stdlib.h>

#include <cstdlib>

#include "platform/host/terminal/host_terminal.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/screen_dump.h"
#include "platform/host/terminal/terminal_front_end.h"

namespace {

// In use until a front end is put in place: nothing shown, and no keys, so that a wait ends the
// input rather than blocking for ever.
class NoFrontEnd final : public TerminalFrontEnd {
 public:
  bool Monochrome() override {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
  }
  void Start() override {}
  void WaitForKeys() override { KeyboardSetEndOfInput(); }
  void Restore() override {}
};

struct FrontEndInUse {
  TerminalFrontEnd* frontEnd = nullptr;
  // The program's own (given back as the process ends), not a harness's.
  bool programsOwn = false;
  bool restored = false;
  bool exitRecorded = false;
  bool exitWatched = false;
};
NoFrontEnd None;
FrontEndInUse InUse;

TerminalFrontEnd& Current() noexcept {
  return InUse.frontEnd != nullptr ? *InUse.frontEnd : None;
}

void RestoreOnce() noexcept {
  if (InUse.restored) return;
  InUse.restored = true;
  Current().Restore();
}

void RecordExitOnce(int exitCode) noexcept {
  if (InUse.exitRecorded) return;
  InUse.exitRecorded = true;
  ScreenRecordTake("exit", exitCode);
}

// Runs at exit() with its status: whatever way the program ends normally, the terminal is given
// back and the last screen recorded with the exit code.
void AtExit(int status, void*) {
  RestoreOnce();
  RecordExitOnce(status & 0xFF);
}

void WatchExit() noexcept {
  if (InUse.exitWatched) return;
  InUse.exitWatched = true;
  on_exit(AtExit, nullptr);
}

}  // namespace

void TerminalUseProgramFrontEnd(TerminalFrontEnd& frontEnd) noexcept {
  InUse.frontEnd = &frontEnd;
  InUse.programsOwn = true;
  InUse.restored = false;
}

void HostUseFrontEnd(TerminalFrontEnd& frontEnd) noexcept {
  InUse.frontEnd = &frontEnd;
  InUse.programsOwn = false;
}

TerminalFrontEnd& HostFrontEnd() noexcept {
  return Current();
}

bool TerminalMonochrome() noexcept {
  return Current().Monochrome();
}

void TerminalActivate() noexcept {
  Current().Start();
  // Started, the program's own front end is given back however the program ends from now on.
  if (InUse.programsOwn) WatchExit();
}

void TerminalCellsChanged() noexcept {
  Current().CellsChanged();
}

void TerminalPollKeys() noexcept {
  Current().PollKeys();
}

void TerminalWaitForKeys() noexcept {
  ScreenRecordTake("wait", -1);
  Current().WaitForKeys();
}

void TerminalBell() noexcept {
  Current().Bell();
}

// ---- host_terminal.h ----

// A harness's front end is the harness's to give back: the program leaves it as it is.
void HostRestoreTerminal() noexcept {
  if (!InUse.programsOwn) return;
  RestoreOnce();
  WatchExit();  // the exit code comes with exit()
}

void HostSuspendTerminal() noexcept {
  Current().Suspend();
}

void HostResumeTerminal() noexcept {
  Current().Resume();
}

bool HostShownOnTerminal() noexcept {
  return InUse.programsOwn && Current().ShownOnTerminal();
}
