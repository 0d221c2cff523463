#include "platform/host/terminal/terminal_curses.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/terminal/console_text.h"
#include "platform/host/terminal/keyboard_decode.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/host/terminal/terminal_output.h"
#include "platform/video.h"

namespace {

void CursesShow() noexcept;
void CursesStop() noexcept;
void CursesResume() noexcept;

constexpr int kExitCannotRun = 200;
// How often the terminal catches up while cells change without a wait for a key.
constexpr long kShowIntervalNs = 20'000'000;
// How long an Esc may wait for the rest of a key's sequence before it counts as the Esc key.
constexpr long kEscDelayMs = 40;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

struct CursesState {
  bool active = false;
  bool suspended = false;
  int inFd = -1, outFd = -1;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  bool monochrome = false;
  bool tooSmall = false;
  bool starting = false;  // waiting at start for a terminal large enough, where Esc ends the run
  termios saved = {};
  bool savedValid = false;
  int wakePipe[2] = {-1, -1};
  uint8_t pending[64] = {};  // bytes of a key not complete yet
  size_t pendingCount = 0;
  timespec pendingSince = {};
  bool endOfInput = false;
  // What the signal path writes to leave the terminal usable: attributes off, the cursor at the
  // crt cursor and visible. Prepared outside the handler, where terminfo may be used.
  char exitSequence[128] = {};
  size_t exitSequenceLength = 0;
  struct sigaction previous[sizeof kSignals / sizeof kSignals[0]] = {};
  struct sigaction previousWinch = {};
  // How the terminal's input is read: read(2), or what the front end was given in its place.
  CursesFrontEnd::ReadFunction read = ::read;
  const CursesFrontEnd* owner = nullptr;  // the front end that started the session
};
// The ncurses session: one at a time, as ncurses has one current terminal.
CursesState Curses;
// Set by SIGWINCH, so that a resize is seen by the next show even while nobody reads keys.
volatile sig_atomic_t ResizePending = 0;

void WriteAll(int fd, const char* data, size_t count) noexcept {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    count -= static_cast<size_t>(n);
  }
}

bool NoColorSet() noexcept {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

const char* Capability(const char* name) noexcept {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? "" : s;
}

// What tputs sends for a terminfo string, collected rather than written: its padding ("$<5>")
// becomes the pad characters or the delay that the terminal needs, never text on the screen.
struct Collector {
  char* bytes;
  size_t capacity;
  size_t length;
};
Collector* Collecting = nullptr;

int CollectByte(int c) {
  if (Collecting != nullptr && Collecting->length + 1 < Collecting->capacity)
    Collecting->bytes[Collecting->length++] = static_cast<char>(c);
  return c;
}

// Appends the string as tputs sends it, or nothing when it does not fit whole.
void AppendOutput(Collector& to, const char* s) noexcept {
  const size_t before = to.length;
  Collecting = &to;
  tputs(s, 1, CollectByte);
  Collecting = nullptr;
  if (to.length + 1 >= to.capacity) to.length = before;
}

void PrepareExitSequence(int row, int column) noexcept {
  char buffer[sizeof Curses.exitSequence] = {};
  Collector collector = {buffer, sizeof buffer, 0};
  AppendOutput(collector, Capability("sgr0"));
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<char*>(-1))
    AppendOutput(collector, tiparm(cup, row, column));
  AppendOutput(collector, Capability("cnorm"));
  std::memcpy(Curses.exitSequence, buffer, sizeof buffer);
  Curses.exitSequenceLength = collector.length;
}

// The terminal's attributes back to normal before ncurses writes on it (the notice, endwin),
// which takes them to be as it left them; the cells' own output leaves them as the last cell.
void ResetAttributes() noexcept {
  char bytes[64] = {};
  Collector reset = {bytes, sizeof bytes, 0};
  AppendOutput(reset, Capability("sgr0"));
  WriteAll(Curses.outFd, reset.bytes, reset.length);
}

[[noreturn]] void RefuseTerminal(const char* message) noexcept {
  std::fprintf(stderr, "velomar-install needs a terminal%s\n", message);
  std::fflush(stdout);
  std::exit(kExitCannotRun);
}

// The text broken between words into lines of at most width characters (a longer word stands
// on a line of its own), so that a narrow terminal breaks no word.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> wrapped(1);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    std::string& line = wrapped.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      wrapped.push_back(word);
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    at = text.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
  }
  return wrapped;
}

std::string TooSmallText(int height, int width) {
  return "velomar-install needs a terminal of at least 80x25 characters (this one is " +
         std::to_string(width) + "x" + std::to_string(height) + ")";
}

// At start only, where Esc ends the program as a refusal, in lines for the terminal's width.
[[noreturn]] void RefuseTooSmall(int height, int width) noexcept {
  std::string text;
  for (const std::string& line : WrapWords(TooSmallText(height, width), width > 0 ? width : 80))
    text += (text.empty() ? "" : "\n") + line;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stdout);
  std::exit(kExitCannotRun);
}

[[noreturn]] void RefuseUnknownType() noexcept {
  const char* type = std::getenv("TERM");
  if (type == nullptr || type[0] == '\0') RefuseTerminal(": TERM is not set");
  char message[160];
  std::snprintf(message, sizeof message, ": the terminal type \"%.100s\" is unknown", type);
  RefuseTerminal(message);
}

void SignalExit(int sig) {
  if (Curses.active && !Curses.suspended) {
    WriteAll(Curses.outFd, Curses.exitSequence, Curses.exitSequenceLength);
    if (Curses.savedValid) tcsetattr(Curses.inFd, TCSANOW, &Curses.saved);
  }
  // Die of the signal, as the parent expects.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void SignalWinch(int) {
  const int saved = errno;
  ResizePending = 1;
  if (Curses.wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(Curses.wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void InstallSignals() noexcept {
  struct sigaction action = {};
  action.sa_handler = SignalExit;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &action, &Curses.previous[i]);
  struct sigaction winch = {};
  winch.sa_handler = SignalWinch;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &Curses.previousWinch);
}

void RemoveSignals() noexcept {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &Curses.previous[i], nullptr);
  sigaction(SIGWINCH, &Curses.previousWinch, nullptr);
}

int CursorVisibility(uint16_t shape) noexcept {
  const int start = shape >> 8 & 0x1F;
  const int end = shape & 0x1F;
  const int cellLines = Curses.monochrome ? 14 : 8;
  // Bit 5 of the start line turns the cursor off; a start after the end or below the cell
  // shows nothing either (0900h, 1414h).
  if ((shape & 0x2000) != 0 || start > end || start >= cellLines) return 0;
  return end - start + 1 >= cellLines / 2 ? 2 : 1;
}

// What to do, as well: enlarge the window, or at start end the program with Esc.
void ShowTooSmall(int height, int width, bool escEnds) noexcept {
  const std::string text = TooSmallText(height, width) + ": enlarge the window to at least 80x25" +
                           (escEnds ? ", or press Esc to end." : ".");
  erase();
  attrset(A_NORMAL);
  int row = 0;
  for (const std::string& line : WrapWords(text, width)) {
    if (row >= height) break;
    mvaddnstr(row++, 0, line.c_str(), width);
  }
  curs_set(0);
  // ncurses draws the notice over whatever the terminal shows, and the cells come back whole.
  clearok(curscr, TRUE);
  ResetAttributes();
  refresh();
  OutputForget();
}

void TerminalSize(int fd, int* height, int* width) noexcept {
  winsize size = {};
  *height = *width = 0;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
    *height = size.ws_row;
    *width = size.ws_col;
  }
}

void HandleResize() noexcept {
  ResizePending = 0;
  int height, width;
  TerminalSize(Curses.outFd, &height, &width);
  if (height <= 0 || width <= 0) return;
  resize_term(height, width);
  Curses.tooSmall = height < kScreenRows || width < kScreenColumns;
  if (Curses.tooSmall) {
    ShowTooSmall(height, width, Curses.starting);
    return;
  }
  // A resize may leave anything on the terminal: draw every cell again.
  OutputForget();
  CursesShow();
}

void DrainWakePipe() noexcept {
  char bytes[64];
  while (read(Curses.wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

long MsSince(const timespec& then) noexcept {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1'000'000;
}

// Decodes what is pending; final when no more bytes of an unfinished sequence are coming.
// Returns the number of keys delivered.
int DecodePending(bool final) noexcept {
  int delivered = 0;
  size_t at = 0;
  while (at < Curses.pendingCount) {
    uint16_t key = 0;
    const size_t used =
        DecodeTerminalKey(Curses.pending + at, Curses.pendingCount - at, final, &key);
    if (used == 0) break;
    at += used;
    // Behind the notice of a terminal too small nothing acts: the screen that takes the key is
    // not shown. The key goes, with the bell.
    if (key != 0 && Curses.tooSmall) {
      beep();
    } else if (key != 0) {
      KeyboardDeliver(key);
      ++delivered;
    }
  }
  std::memmove(Curses.pending, Curses.pending + at, Curses.pendingCount - at);
  Curses.pendingCount -= at;
  return delivered;
}

// Reads once what the terminal has sent. False when input has ended.
bool ReadInput() noexcept {
  uint8_t bytes[256];
  const ssize_t n = Curses.read(Curses.inFd, bytes, sizeof bytes);
  // Interrupted or nothing there after all: go on. Any other error (EIO once the terminal is
  // gone) ends the input.
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) return false;
  size_t at = 0;
  while (at < static_cast<size_t>(n)) {
    if (Curses.pendingCount == sizeof Curses.pending) DecodePending(true);
    const size_t room = sizeof Curses.pending - Curses.pendingCount;
    const size_t take = static_cast<size_t>(n) - at < room ? static_cast<size_t>(n) - at : room;
    std::memcpy(Curses.pending + Curses.pendingCount, bytes + at, take);
    Curses.pendingCount += take;
    at += take;
    if (at < static_cast<size_t>(n)) DecodePending(false);
  }
  clock_gettime(CLOCK_MONOTONIC, &Curses.pendingSince);
  return true;
}

// A terminal too small as the front end starts: the notice that a shrink gets, until the
// terminal is large enough (then the cells are shown) or the user presses Esc, which ends the
// program as a refusal. Other keys are not answered and go; when input ends, the run goes on
// with end of input, as after a hang-up.
void WaitUntilLargeEnough() noexcept {
  ShowTooSmall(LINES, COLS, true);
  uint8_t bytes[64];
  size_t count = 0;
  while (Curses.tooSmall) {
    pollfd fds[2] = {{Curses.inFd, POLLIN, 0}, {Curses.wakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, Curses.wakePipe[0] >= 0 ? 2 : 1, count > 0 ? kEscDelayMs : -1);
    if (ready < 0 && errno != EINTR) return;
    bool esc = false;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      DrainWakePipe();
      HandleResize();
    }
    const bool timedOut = ready == 0;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      const ssize_t n = Curses.read(Curses.inFd, bytes + count, sizeof bytes - count);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        Curses.endOfInput = true;
        KeyboardSetEndOfInput();
        return;
      }
      if (n > 0) count += static_cast<size_t>(n);
    }
    // The keys complete so far; what may still become a longer sequence waits for its rest.
    size_t at = 0;
    while (at < count) {
      uint16_t key = 0;
      const size_t used =
          DecodeTerminalKey(bytes + at, count - at, timedOut || count == sizeof bytes, &key);
      if (used == 0) break;
      at += used;
      if ((key & 0xFF) == 27) esc = true;
    }
    std::memmove(bytes, bytes + at, count - at);
    count -= at;
    if (esc) {
      int height, width;
      TerminalSize(Curses.outFd, &height, &width);
      CursesStop();
      RefuseTooSmall(height, width);
    }
  }
}

// The colour count of the terminal that TERM names, looked up without any output. When outFd is a
// terminal that cannot show the screen (TERM not set, a type unknown here, one that cannot move
// the cursor), ends the program with a one-line message on standard error and exit code 200. -1
// for an unknown type on an output that is not a terminal.
int CursesCheckTerminal(int outFd) noexcept {
  int error = 0;
  const bool terminal = isatty(outFd) != 0;
  if (setupterm(nullptr, outFd, &error) != OK) {
    if (!terminal) return -1;
    RefuseUnknownType();
  }
  const int colours = tigetnum("colors");
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
  del_curterm(cur_term);
  if (!terminal) return colours;
  if (!addressable) {
    const char* type = std::getenv("TERM");
    char message[160];
    std::snprintf(message, sizeof message,
                  " that can move the cursor (the terminal type \"%.100s\" cannot)",
                  type ? type : "");
    RefuseTerminal(message);
  }
  // A terminal too small is no refusal here: the front end waits for it to grow (CursesStart).
  return colours;
}

// Takes over the terminal on inFd/outFd, its input read through read. Ends the program with a
// message and exit code 200 when the terminal type cannot be used. A terminal smaller than 80x25
// gets a notice until it grows (then the cells are shown); Esc meanwhile ends the program with a
// message and exit code 200.
void CursesStart(int inFd, int outFd, bool monochrome, CursesFrontEnd::ReadFunction read) noexcept {
  if (Curses.active) return;
  // The user's locale says whether the terminal takes UTF-8.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  Curses.inFd = inFd;
  Curses.outFd = outFd;
  Curses.monochrome = monochrome;
  Curses.read = read != nullptr ? read : ::read;
  Curses.savedValid = tcgetattr(inFd, &Curses.saved) == 0;
  Curses.out = fdopen(dup(outFd), "w");
  Curses.in = fdopen(dup(inFd), "r");
  Curses.screen = Curses.out && Curses.in ? newterm(nullptr, Curses.out, Curses.in) : nullptr;
  if (Curses.screen == nullptr) RefuseUnknownType();
  // The normal screen, not the alternate one: the last screen stays when the installer ends, as
  // on MS-DOS. ncurses has already queued the switch to the alternate screen; the switch back
  // follows it at once, and neither is sent again (after a child program, at the end).
  char leaveBytes[128] = {};
  Collector leave = {leaveBytes, sizeof leaveBytes, 0};
  AppendOutput(leave, Capability("rmcup"));
  for (const char* name : {"smcup", "rmcup"}) {
    char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<char*>(-1)) s[0] = '\0';
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  refresh();
  WriteAll(outFd, leave.bytes, leave.length);
  // From here on the cells are sent by the front end's own output (terminal_output.h); ncurses
  // keeps the terminal's modes and draws only the notice of a terminal too small.
  OutputStart(monochrome, tigetnum("colors"), utf8);

  if (pipe(Curses.wakePipe) == 0) {
    for (int fd : Curses.wakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd : Curses.wakePipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  Curses.active = true;
  Curses.endOfInput = false;
  Curses.pendingCount = 0;
  InstallSignals();
  Curses.tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
  Curses.starting = true;
  if (Curses.tooSmall) WaitUntilLargeEnough();
  Curses.starting = false;
  CursesShow();
}

// Brings the terminal up to date with the cells and the cursor.
void CursesShow() noexcept {
  if (!Curses.active || Curses.suspended) return;
  if (ResizePending) {
    DrainWakePipe();
    HandleResize();  // shows the cells itself
    return;
  }
  if (Curses.tooSmall) return;
  const BiosCursor cursor = BiosCursorState();
  std::string frame;
  OutputFrame(VideoCells(), cursor.row, cursor.column, CursorVisibility(cursor.shape), LINES, COLS,
              frame);
  WriteAll(Curses.outFd, frame.data(), frame.size());
  PrepareExitSequence(cursor.row, cursor.column);
}

// Reads what the terminal has sent and delivers the decoded keys. With wait, blocks (showing the
// cells first) until a key was delivered or input ended.
void CursesReadKeys(bool wait) noexcept {
  if (!Curses.active) return;
  for (;;) {
    if (Curses.pendingCount > 0 && MsSince(Curses.pendingSince) >= kEscDelayMs &&
        DecodePending(true) > 0 && wait)
      return;
    if (wait && KeyboardBufferCount() > 0) return;
    if (wait) CursesShow();
    int timeout = 0;
    if (wait) {
      timeout = -1;
      if (Curses.pendingCount > 0) {
        const long left = kEscDelayMs - MsSince(Curses.pendingSince);
        timeout = left > 0 ? static_cast<int>(left) : 0;
      }
    }
    pollfd fds[2] = {{Curses.inFd, POLLIN, 0}, {Curses.wakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, Curses.wakePipe[0] >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) {
      KeyboardSetEndOfInput();
      return;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      DrainWakePipe();
      HandleResize();
    }
    bool ended = false;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      ended = !ReadInput();
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      ended = true;
    }
    if (DecodePending(false) > 0 && wait) return;
    if (ended) {
      // The terminal is gone or its input ended: Esc from now on, which ends any screen.
      DecodePending(true);
      KeyboardSetEndOfInput();
      return;
    }
    if (!wait) return;
  }
}

void CursesBell() noexcept {
  if (Curses.active && !Curses.suspended) beep();
}

// Gives the terminal back: modes restored, cursor visible at the crt cursor, last screen kept.
void CursesStop() noexcept {
  if (!Curses.active) return;
  if (Curses.suspended) CursesResume();
  CursesShow();
  const BiosCursor cursor = BiosCursorState();
  ResetAttributes();
  endwin();
  // endwin leaves the cursor on the bottom line; the shell's prompt belongs at the crt cursor.
  PrepareExitSequence(cursor.row, cursor.column);
  WriteAll(Curses.outFd, Curses.exitSequence, Curses.exitSequenceLength);
  if (Curses.savedValid) tcsetattr(Curses.inFd, TCSADRAIN, &Curses.saved);
  RemoveSignals();
  Curses.active = false;
  Curses.owner = nullptr;
  Curses.read = ::read;
  delscreen(Curses.screen);
  Curses.screen = nullptr;
  std::fclose(Curses.out);
  std::fclose(Curses.in);
  Curses.out = Curses.in = nullptr;
  for (int& fd : Curses.wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void CursesSuspend() noexcept {
  if (!Curses.active || Curses.suspended) return;
  CursesShow();
  def_prog_mode();
  ResetAttributes();
  endwin();
  WriteAll(Curses.outFd, Curses.exitSequence, Curses.exitSequenceLength);
  if (Curses.savedValid) tcsetattr(Curses.inFd, TCSADRAIN, &Curses.saved);
  Curses.suspended = true;
}

void CursesResume() noexcept {
  if (!Curses.active || !Curses.suspended) return;
  Curses.suspended = false;
  reset_prog_mode();
  // Whatever the child wrote is on the terminal now: draw every cell again.
  OutputForget();
  int height, width;
  TerminalSize(Curses.outFd, &height, &width);
  if (height > 0 && width > 0 && (height != LINES || width != COLS)) {
    HandleResize();
    return;
  }
  CursesShow();
}

}  // namespace

CursesFrontEnd::CursesFrontEnd(int inFd, int outFd) noexcept : inFd_(inFd), outFd_(outFd) {}

CursesFrontEnd::CursesFrontEnd(int fd, bool monochrome, ReadFunction read) noexcept
    : inFd_(fd),
      outFd_(fd),
      read_(read != nullptr ? read : ::read),
      monochromeDecided_(true),
      monochrome_(monochrome) {}

CursesFrontEnd::~CursesFrontEnd() {
  if (Holding()) CursesStop();
}

bool CursesFrontEnd::Holding() const noexcept {
  return Curses.active && Curses.owner == this;
}

// The display is first asked about as the program starts, before anything is read from the
// release or written to disk: a terminal that cannot show the screen ends the program there.
bool CursesFrontEnd::Monochrome() {
  if (!monochromeDecided_) {
    monochromeDecided_ = true;
    monochrome_ = NoColorSet() || CursesCheckTerminal(outFd_) < 8;
  }
  return monochrome_;
}

void CursesFrontEnd::Start() {
  if (started_) return;
  if (!isatty(inFd_)) RefuseTerminal(": standard input is not a terminal");
  if (!isatty(outFd_)) RefuseTerminal(": standard output is not a terminal");
  CursesStart(inFd_, outFd_, Monochrome(), read_);
  Curses.owner = this;
  started_ = true;
  clock_gettime(CLOCK_MONOTONIC, &lastShow_);
}

void CursesFrontEnd::CellsChanged() {
  if (!Holding()) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long elapsed =
      (now.tv_sec - lastShow_.tv_sec) * 1'000'000'000L + (now.tv_nsec - lastShow_.tv_nsec);
  if (elapsed < kShowIntervalNs) return;
  lastShow_ = now;
  CursesShow();
}

void CursesFrontEnd::Show() {
  if (Holding()) CursesShow();
}

void CursesFrontEnd::PollKeys() {
  if (Holding()) CursesReadKeys(false);
}

void CursesFrontEnd::WaitForKeys() {
  if (!Holding()) return;
  clock_gettime(CLOCK_MONOTONIC, &lastShow_);
  CursesReadKeys(true);
}

void CursesFrontEnd::Ring() {
  if (Holding()) CursesBell();
}

void CursesFrontEnd::Restore() {
  if (!started_) {
    WriteConsoleText();
    return;
  }
  if (Holding()) CursesStop();
}

bool CursesFrontEnd::ShownOnTerminal() const {
  return started_;
}

void CursesFrontEnd::Suspend() {
  if (Holding()) CursesSuspend();
}

void CursesFrontEnd::Resume() {
  if (Holding()) CursesResume();
}
