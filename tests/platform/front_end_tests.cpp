// The front end in use (platform/host/terminal/terminal_front_end.h): what the keyboard, the BIOS,
// the video memory and the process ask of it, seen through a front end of the test's own; and
// who gives it back, a harness or the process's end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "platform/host/terminal/host_terminal.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_front_end.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "support/host_files.h"
#include "support/installer_reset.h"
#include "support/program_exit.h"
#include "support/test_front_end.h"

namespace {

// Writes down every call; each wait delivers the next of its keys, or ends the input.
class RecordingFrontEnd final : public TerminalFrontEnd {
 public:
  std::vector<std::string> calls;
  bool monochrome = false;
  std::vector<uint16_t> keys;
  // Written to standard output as Restore is called, for a child process to show it.
  bool sayRestored = false;

  bool Monochrome() override {
    calls.push_back("Monochrome");
    return monochrome;
  }
  void Start() override { calls.push_back("Start"); }
  void CellsChanged() override { calls.push_back("CellsChanged"); }
  void PollKeys() override { calls.push_back("PollKeys"); }
  void WaitForKeys() override {
    calls.push_back("WaitForKeys");
    if (keys.empty()) {
      KeyboardSetEndOfInput();
      return;
    }
    KeyboardDeliver(keys.front());
    keys.erase(keys.begin());
  }
  void Restore() override {
    calls.push_back("Restore");
    if (sayRestored) std::printf("restored\n");
  }
  void Suspend() override { calls.push_back("Suspend"); }
  void Resume() override { calls.push_back("Resume"); }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

 protected:
  void Ring() override { calls.push_back("Ring"); }
};

class FrontEndInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    HostUseFrontEnd(frontEnd);
  }
  void TearDown() override { HostUseFrontEnd(TestFrontEnd()); }
  RecordingFrontEnd frontEnd;
};

TEST_F(FrontEndInUse, KeysComeFromItsWaitsAndPollsAfterItStarts) {
  frontEnd.keys = {'a', 0x3B00};
  EXPECT_FALSE(KeyboardKeyWaiting());
  EXPECT_EQ((std::vector<std::string>{"Start", "PollKeys"}), frontEnd.calls);
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_EQ(frontEnd.Count("WaitForKeys"), 1);
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_EQ(ConsoleReadKey(), 0x3B) << "the scan code of F1 comes without another wait";
  EXPECT_EQ(frontEnd.Count("WaitForKeys"), 2);
  EXPECT_EQ(ConsoleReadKey(), 27) << "its input has ended";
  EXPECT_TRUE(HostEndOfInput());
  EXPECT_EQ(frontEnd.Count("WaitForKeys"), 3);
  EXPECT_EQ(frontEnd.calls.front(), "Start");
  EXPECT_EQ(TestFrontEnd().Bells(), 0);
}

TEST_F(FrontEndInUse, ItDecidesTheDisplayKindAndRingsTheBell) {
  frontEnd.monochrome = true;
  EXPECT_EQ(BiosEquipmentWord() & 0x30, 0x30);
  EXPECT_EQ(BiosVideoMode(), 7);
  frontEnd.monochrome = false;
  EXPECT_EQ(BiosEquipmentWord() & 0x30, 0x20);
  EXPECT_EQ(BiosDisplayAdapter(), kAdapterVga);
  BiosBell();
  BiosBell();
  EXPECT_EQ(frontEnd.Bells(), 2);
  EXPECT_EQ(frontEnd.Count("Ring"), 2);
  EXPECT_EQ(TestFrontEnd().Bells(), 0) << "only the front end in use hears it";
}

TEST_F(FrontEndInUse, ItHearsOfEachCellThatChanges) {
  VideoWrite(0, 'X');
  VideoWrite(1, 0x1E);
  EXPECT_EQ(frontEnd.Count("CellsChanged"), 2);
  VideoWrite(0, 'X');
  EXPECT_EQ(frontEnd.Count("CellsChanged"), 2) << "the same byte again changes nothing";
}

TEST_F(FrontEndInUse, AChildProgramHasTheTerminalBetweenSuspendAndResume) {
  TempFolder folder;
  ASSERT_TRUE(HostMapDrive('C', folder.path().c_str()));
  ASSERT_TRUE(HostSetCurrent("C:\\"));
  EXPECT_EQ(DosExec("/bin/true", ""), 0);
  EXPECT_EQ((std::vector<std::string>{"Suspend", "Resume"}), frontEnd.calls);
}

// A harness gives its front end back itself: the program's end leaves it as it is.
TEST_F(FrontEndInUse, AtTheProgramsEndAHarnesssFrontEndIsLeftAlone) {
  EXPECT_EQ(RunToEnd([] { DosExit(3); }), EndedWith(3));
  EXPECT_EQ(frontEnd.Count("Restore"), 0);
  EXPECT_FALSE(HostShownOnTerminal());
}

// What a forked child wrote to standard output, and its exit code.
struct Child {
  std::string out;
  int exitCode = -1;
};

Child RunInChild(const std::function<void()>& body) {
  TempFolder files;
  const std::string out = files.Path("out");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || dup2(outFd, 1) < 0) _exit(127);
    HostSetProcessExit(nullptr);  // the real exit, with the handlers that run at it
    body();
    _exit(126);
  }
  int status = 0;
  Child run;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run the child";
    return run;
  }
  run.out = ReadHostText(out);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The program's own front end is given back as the process ends, once: at DosExit, and, once it
// has started, at any other exit() too. An exit() before either (a refusal of the start-up) leaves
// it alone.
TEST(ProgramFrontEnd, TheProcesssEndGivesItBackOnce) {
  ResetInstallerForTest();
  const Child exited = RunInChild([] {
    static RecordingFrontEnd own;
    own.sayRestored = true;
    TerminalUseProgramFrontEnd(own);
    DosExit(5);
  });
  EXPECT_EQ(exited.exitCode, 5);
  EXPECT_EQ(exited.out, "restored\n");

  const Child started = RunInChild([] {
    static RecordingFrontEnd own;
    own.sayRestored = true;
    own.keys = {'a'};
    TerminalUseProgramFrontEnd(own);
    if (ConsoleReadKey() != 'a') _exit(125);
    std::exit(4);
  });
  EXPECT_EQ(started.exitCode, 4);
  EXPECT_EQ(started.out, "restored\n");

  const Child notStarted = RunInChild([] {
    static RecordingFrontEnd own;
    own.sayRestored = true;
    TerminalUseProgramFrontEnd(own);
    std::exit(4);
  });
  EXPECT_EQ(notStarted.exitCode, 4);
  EXPECT_EQ(notStarted.out, "") << "never started, it has nothing to give back";
}

}  // namespace
