// The front end dispatch: which source brings keys and where the cells are shown.
#include "platform/host/terminal/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/terminal/key_script.h"
#include "platform/host/terminal/screen_dump.h"
#include "platform/host/terminal/terminal_curses.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/video.h"

namespace {

enum class FrontEnd { kNone, kScript, kTerminal };

struct TerminalState {
  FrontEnd frontEnd = FrontEnd::kNone;
  bool inProcess = false;  // a test drives the keys (host_testing.h)
  bool monochromeDecided = false;
  bool monochrome = false;
  std::vector<KeyBurst> bursts;
  size_t burst = 0;     // the next burst to deliver
  size_t burstKey = 0;  // keys of it already delivered
  int bells = 0;
  bool restored = false;
  bool exitRecorded = false;
  bool exitWatched = false;
  timespec lastShow = {};
};
TerminalState Terminal;

constexpr int kExitCannotRun = 200;

void WatchExit() noexcept;
constexpr long kShowIntervalNs = 20'000'000;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stdout);
  std::exit(kExitCannotRun);
}

bool NoColorSet() noexcept {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

void StartScript(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(std::string("velomar-install: cannot read the key script ") + path);
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  if (!ParseKeyScript(text.str(), Terminal.bursts, error))
    Fail(std::string("velomar-install: key script ") + path + ", " + error);
  Terminal.frontEnd = FrontEnd::kScript;
}

// The next burst, or what did not fit of the last one, into the buffer.
void DeliverBurst() noexcept {
  if (Terminal.burst >= Terminal.bursts.size()) {
    KeyboardSetEndOfInput();
    return;
  }
  const KeyBurst& burst = Terminal.bursts[Terminal.burst];
  // What does not fit now comes at the next wait, as if typed while the program was busy.
  while (Terminal.burstKey < burst.size() && KeyboardBufferCount() < kKeyboardBufferKeys)
    KeyboardDeliver(burst[Terminal.burstKey++]);
  if (Terminal.burstKey >= burst.size()) {
    ++Terminal.burst;
    Terminal.burstKey = 0;
  }
}

}  // namespace

// The display is first asked about as the program starts, before anything is read from the
// release or written to disk: a terminal that cannot show the screen ends the program there.
bool TerminalMonochrome() noexcept {
  if (!Terminal.monochromeDecided) {
    Terminal.monochromeDecided = true;
    const char* keys = std::getenv("VELOMAR_KEYS");
    const bool scripted = Terminal.inProcess || (keys != nullptr && *keys != '\0');
    const int colours = scripted ? 8 : CursesCheckTerminal();
    Terminal.monochrome = NoColorSet() || colours < 8;
  }
  return Terminal.monochrome;
}

void TerminalActivate() noexcept {
  if (Terminal.frontEnd != FrontEnd::kNone || Terminal.inProcess) return;
  const char* keys = std::getenv("VELOMAR_KEYS");
  if (keys != nullptr && *keys != '\0') {
    StartScript(keys);
    return;
  }
  if (!isatty(STDIN_FILENO))
    Fail("velomar-install needs a terminal: standard input is not a terminal");
  if (!isatty(STDOUT_FILENO))
    Fail("velomar-install needs a terminal: standard output is not a terminal");
  CursesStart(STDIN_FILENO, STDOUT_FILENO, TerminalMonochrome());
  Terminal.frontEnd = FrontEnd::kTerminal;
  clock_gettime(CLOCK_MONOTONIC, &Terminal.lastShow);
  WatchExit();
}

void TerminalCellsChanged() noexcept {
  if (Terminal.frontEnd != FrontEnd::kTerminal) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long elapsed = (now.tv_sec - Terminal.lastShow.tv_sec) * 1'000'000'000L +
                       (now.tv_nsec - Terminal.lastShow.tv_nsec);
  if (elapsed < kShowIntervalNs) return;
  Terminal.lastShow = now;
  CursesShow();
}

void TerminalPollKeys() noexcept {
  if (Terminal.frontEnd == FrontEnd::kTerminal) CursesReadKeys(false);
}

void TerminalWaitForKeys() noexcept {
  ScreenRecordTake("wait", -1);
  if (Terminal.frontEnd == FrontEnd::kTerminal) {
    clock_gettime(CLOCK_MONOTONIC, &Terminal.lastShow);
    CursesReadKeys(true);
  } else {
    DeliverBurst();
  }
}

void TerminalBell() noexcept {
  ++Terminal.bells;
  if (Terminal.frontEnd == FrontEnd::kTerminal) CursesBell();
}

int TerminalBellCount() noexcept {
  return Terminal.bells;
}

// ---- The ways out and child programs ----

namespace {

void RestoreOnce() noexcept {
  if (Terminal.restored) return;
  Terminal.restored = true;
  if (Terminal.frontEnd == FrontEnd::kTerminal) {
    CursesStop();
    return;
  }
  // Never shown: the console text goes out as plain lines, so that a refusal reads on the
  // shell's screen (or in a pipe) as it would under MS-DOS.
  const uint8_t* cells = VideoCells();
  const BiosCursor cursor = BiosCursorState();
  std::string out;
  for (int row = 0; row <= cursor.row; ++row) {
    const int width = row < cursor.row ? kScreenColumns : cursor.column;
    int end = width;
    while (end > 0 && (cells[(row * kScreenColumns + end - 1) * 2] == ' ' ||
                       cells[(row * kScreenColumns + end - 1) * 2] == 0))
      --end;
    for (int column = 0; column < end; ++column)
      AppendUtf8(out, Cp437ToUnicode(cells[(row * kScreenColumns + column) * 2]));
    if (row < cursor.row) out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void RecordExitOnce(int exitCode) noexcept {
  if (Terminal.exitRecorded) return;
  Terminal.exitRecorded = true;
  ScreenRecordTake("exit", exitCode);
}

// Runs at exit() with its status: whatever way the program ends normally, the terminal is given
// back and the last screen recorded with the exit code.
void AtExit(int status, void*) {
  RestoreOnce();
  RecordExitOnce(status & 0xFF);
}

void WatchExit() noexcept {
  if (Terminal.exitWatched) return;
  Terminal.exitWatched = true;
  on_exit(AtExit, nullptr);
}

}  // namespace

void TerminalExit(int exitCode) noexcept {
  if (Terminal.inProcess) return;
  RestoreOnce();
  if (exitCode >= 0)
    RecordExitOnce(exitCode);
  else
    WatchExit();  // the exit code comes with exit()
}

bool TerminalShown() noexcept {
  return Terminal.frontEnd == FrontEnd::kTerminal && !Terminal.inProcess;
}

void TerminalSuspend() noexcept {
  if (Terminal.frontEnd == FrontEnd::kTerminal) CursesSuspend();
}

void TerminalResume() noexcept {
  if (Terminal.frontEnd == FrontEnd::kTerminal) CursesResume();
}

// ---- host_testing.h support ----

void TerminalUseInProcess() noexcept {
  if (Terminal.inProcess) return;
  Terminal.inProcess = true;
  Terminal.monochromeDecided = true;
  Terminal.monochrome = NoColorSet();
}

void TerminalSetMonochrome(bool monochrome) noexcept {
  Terminal.monochromeDecided = true;
  Terminal.monochrome = monochrome;
}

bool TerminalSetScript(const char* script, std::string& error) {
  std::vector<KeyBurst> bursts;
  if (!ParseKeyScript(script, bursts, error)) return false;
  Terminal.bursts = bursts;
  Terminal.burst = 0;
  Terminal.burstKey = 0;
  return true;
}

void TerminalResetInProcess() noexcept {
  Terminal.bursts.clear();
  Terminal.burst = 0;
  Terminal.burstKey = 0;
  Terminal.bells = 0;
  Terminal.monochrome = NoColorSet();
}

void TerminalAttach(int fd, bool monochrome) noexcept {
  TerminalUseInProcess();
  TerminalSetMonochrome(monochrome);
  CursesStart(fd, fd, monochrome);
  Terminal.frontEnd = FrontEnd::kTerminal;
  clock_gettime(CLOCK_MONOTONIC, &Terminal.lastShow);
}

void TerminalDetach() noexcept {
  if (Terminal.frontEnd != FrontEnd::kTerminal) return;
  CursesStop();
  Terminal.frontEnd = FrontEnd::kNone;
}
