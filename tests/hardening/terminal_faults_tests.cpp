// The real release on a pseudo-terminal, for what only a terminal can show: SIGTERM and SIGHUP at
// each screen that waits for a key (the terminal's modes and cursor given back, the process dead
// of the signal, nothing written), a terminal that hangs up while a screen waits, and a resize
// (larger, too small, back) while a screen is shown, after which the installation goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hardening/damage.h"
#include "support/built_programs.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;
const char kF10[] = "\x1b[21~";

// One run of the release file of a scenario on a pseudo-terminal of 80x25.
class PtyRun {
 public:
  PtyRun(const Scenario& s, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    // The modes the terminal starts with are taken from a fresh pty and given to this one, so
    // that what the installer must give back is known before it runs (read after the fork, they
    // could already be the installer's own on a busy machine).
    int otherMaster = -1;
    int otherSlave = -1;
    if (openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr) == 0) {
      tcgetattr(otherSlave, &initial_);
      close(otherSlave);
      close(otherMaster);
    }
    pid_ = forkpty(&master_, nullptr, &initial_, &size);
    if (pid_ == 0) {
      for (const char* name : {"VELOMAR_KEYS", "VELOMAR_SCREENS", "NO_COLOR", "LC_ALL", "LC_CTYPE"})
        unsetenv(name);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("VELOMAR_DRIVE_C", s.Drive().c_str(), 1);
      setenv("COMSPEC", s.Comspec().c_str(), 1);
      const char* path = std::getenv("PATH");
      setenv("PATH", (kBin + ":" + (path ? path : "/usr/bin")).c_str(), 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      const std::string release = s.Path("INSTALL/VL2208SL.EXE");
      if (chdir(s.Path("INSTALL").c_str()) != 0) _exit(126);
      execl(release.c_str(), release.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }
  const termios& initial() const { return initial_; }
  int master() const { return master_; }
  pid_t pid() const { return pid_; }

  // Reads what the program writes until it holds text from the mark on; false after the limit,
  // a guard against a hung program rather than a speed goal.
  bool WaitFor(const std::string& text, int limitMs = 20000) {
    const time_t limit = std::time(nullptr) + limitMs / 1000;
    while (output_.find(text, mark_) == std::string::npos) {
      if (std::time(nullptr) > limit || !ReadSome(200)) return false;
    }
    mark_ = output_.find(text, mark_) + text.size();
    return true;
  }
  // The same for several texts, in any order: the terminal may get them in one update.
  bool WaitForAll(const std::vector<std::string>& texts, int limitMs = 20000) {
    const time_t limit = std::time(nullptr) + limitMs / 1000;
    for (;;) {
      size_t end = mark_;
      bool all = true;
      for (const std::string& text : texts) {
        const size_t at = output_.find(text, mark_);
        if (at == std::string::npos)
          all = false;
        else if (at + text.size() > end)
          end = at + text.size();
      }
      if (all) {
        mark_ = end;
        return true;
      }
      if (std::time(nullptr) > limit || !ReadSome(200)) return false;
    }
  }
  void Send(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  void Resize(int columns, int rows) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void CloseTerminal() {
    close(master_);
    master_ = -1;
  }
  size_t Mark() const { return output_.size(); }

  // Waits for the end (reading what comes meanwhile); the status, or -1 after the limit.
  int Wait(int limitSeconds = 30) {
    const time_t limit = std::time(nullptr) + limitSeconds;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::time(nullptr) > limit) return -1;
      if (master_ < 0 || !ReadSome(50)) usleep(20000);
    }
    ended_ = true;
    while (master_ >= 0 && ReadSome(0)) {
    }
    return status;
  }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return timeoutMs > 0;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  termios initial_ = {};
  std::string output_;
  size_t mark_ = 0;
};

// Keys typed before a screen has flushed the keyboard are thrown away, so each step waits for
// what the screen draws after its flush: the banner's version line on the title screen, the
// cursor that the field editor turns on at the terms (sent with the screen, before or after its
// text), the explanation of the install prompt. The release prompt keeps keys typed ahead.
const char kAfterTitleFlush[] = "26 June '94";
const char kCursorOn[] = "\x1b[?25h";
const char kAfterInstallFlush[] = "installed in the specified directory";

struct Step {
  std::string text;  // to wait for
  bool editing;      // and then for the field editor's cursor
  std::string keys;  // to send
};

struct Screen {
  const char* name;
  std::vector<Step> steps;
  bool corruptArchive = false;
};

// The keys that lead to each screen, and what that screen shows.
const std::vector<Screen>& Screens() {
  static const Step title = {kAfterTitleFlush, false, "x"};
  static const Step terms = {"TERMS and CONDITIONS:", true, "agree\r"};
  static const Step release = {"RELEASE \"ZIP\" FILE", false, kF10};
  static const std::vector<Screen> screens = {
      {"title", {{kAfterTitleFlush, false, ""}}},
      {"terms", {title, {"TERMS and CONDITIONS:", true, ""}}},
      {"release prompt", {title, terms, {"RELEASE \"ZIP\" FILE", false, ""}}},
      {"install prompt", {title, terms, release, {kAfterInstallFlush, false, ""}}},
      {"integrity failure screen", {title, terms, release, {"WARNING!", false, ""}}, true},
  };
  return screens;
}

void CorruptArchive(const Scenario& s) {
  std::string zip = s.Read("INSTALL/VL2208SL.ZIP");
  zip[40] ^= 0x20;
  s.Write("INSTALL/VL2208SL.ZIP", zip);
}

// The installation repeated over remembered directories, run on a pty once the drive has been
// looked at: a run that is cut short at a screen must leave the drive as it was.
struct PtyRepeat {
  explicit PtyRepeat(const Screen& screen) {
    scenario.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
    if (screen.corruptArchive) CorruptArchive(scenario);
    tree = SnapshotTree(scenario.Drive());
    run.emplace(scenario);
  }
  // Expects the drive as it was, and records it as the test's figures (hardening/damage.h).
  void ExpectDriveUnchanged() const {
    const bool unchanged = SnapshotTree(scenario.Drive()) == tree;
    EXPECT_TRUE(unchanged) << "the drive changed";
    ::testing::Test::RecordProperty("files_lost", unchanged ? 0 : 1);
    ::testing::Test::RecordProperty("files_half_written", 0);
  }

  Scenario scenario;
  std::map<std::string, TreeEntry> tree;
  std::optional<PtyRun> run;
};

bool WalkTo(PtyRun& run, const Screen& screen) {
  for (const Step& step : screen.steps) {
    if (!(step.editing ? run.WaitForAll({step.text, kCursorOn}) : run.WaitFor(step.text)))
      return false;
    if (!step.keys.empty()) run.Send(step.keys);
  }
  return true;
}

TEST(TerminalFaults, SigtermAndSighupAtEachScreenRestoreTheTerminalAndWriteNothing) {
  SKIP_UNLESS_BUILT();
  for (const int sig : {SIGTERM, SIGHUP}) {
    for (const Screen& screen : Screens()) {
      SCOPED_TRACE(std::string(screen.name) + (sig == SIGTERM ? ", SIGTERM" : ", SIGHUP"));
      PtyRepeat repeat(screen);
      PtyRun& run = *repeat.run;
      ASSERT_TRUE(run.started());
      ASSERT_TRUE(WalkTo(run, screen)) << run.output();
      const size_t before = run.Mark();
      kill(run.pid(), sig);
      const int status = run.Wait();
      ASSERT_NE(status, -1) << "did not end";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
      termios now = {};
      ASSERT_EQ(tcgetattr(run.master(), &now), 0);
      EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG),
                run.initial().c_lflag & (ICANON | ECHO | ISIG))
          << "the terminal's modes are not given back";
      EXPECT_NE(run.output().find("\x1b[?25h", before), std::string::npos)
          << "the cursor is not shown again";
      repeat.ExpectDriveUnchanged();
    }
  }
}

TEST(TerminalFaults, ATerminalThatHangsUpWhileAScreenWaitsEndsTheRunAndWritesNothing) {
  SKIP_UNLESS_BUILT();
  for (const Screen& screen : Screens()) {
    SCOPED_TRACE(screen.name);
    PtyRepeat repeat(screen);
    PtyRun& run = *repeat.run;
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(WalkTo(run, screen)) << run.output();
    run.CloseTerminal();
    const int status = run.Wait();
    ASSERT_NE(status, -1) << "still running after the hang-up";
    // Dead of the hang-up, or ended as a cancellation; never a refusal or a crash.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "status " << status;
    repeat.ExpectDriveUnchanged();
  }
}

TEST(TerminalFaults, AResizeWhileAScreenIsShownKeepsTheInstallationGoing) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  PtyRun run(s);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitFor(kAfterTitleFlush)) << run.output();
  run.Send("x");
  ASSERT_TRUE(run.WaitForAll({"TERMS and CONDITIONS:", kCursorOn})) << run.output();
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitFor("TERMS and CONDITIONS:")) << "drawn again after growing";
  run.Resize(60, 20);
  ASSERT_TRUE(run.WaitFor("enlarge the window to at")) << "a terminal too small says what to do";
  // Behind the notice nothing acts: Esc would cancel on the terms, F10 at a prompt go on.
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor("\a")) << "the key goes, with the bell";
  run.Resize(80, 25);
  ASSERT_TRUE(run.WaitFor("TERMS and CONDITIONS:")) << "drawn again at 80x25";
  run.Send("agree\r");
  ASSERT_TRUE(run.WaitFor("RELEASE \"ZIP\" FILE")) << run.output();
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor(kAfterInstallFlush)) << run.output();
  run.Resize(70, 25);
  ASSERT_TRUE(run.WaitFor("enlarge the window to at")) << run.output();
  run.Send(kF10);
  ASSERT_TRUE(run.WaitFor("\a")) << "F10 goes too: nothing is installed behind the notice";
  run.Resize(81, 26);
  ASSERT_TRUE(run.WaitFor(kAfterInstallFlush)) << "drawn again";
  run.Send("C:\\VELOMAR");
  run.Send(kF10);
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.output();
  ExpectProductInstalled(s.Path("VELOMAR"));
}

}  // namespace
