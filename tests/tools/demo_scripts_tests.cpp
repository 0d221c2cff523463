// What the demo scripts decide (scripts/lib/demo-common.sh), run by bash: the closing line's word
// for real runs of the installer, and the port of the web demo beside a port in use.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/release_fixture.h"
#include "support/scenario_setup.h"

namespace {

// Runs a function of demo-common.sh with the arguments given.
ToolRun DemoFunction(const std::string& function, const std::vector<std::string>& args) {
  std::vector<std::string> command = {"-c", "source \"$0\"/scripts/lib/demo-common.sh && \"$@\"",
                                      VELOMAR_SOURCE_DIR, function};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("/bin/bash", command);
}

// Each run's exit code and its screen records tell the word of the demo's closing line.
TEST(DemoScripts, ClosingLineSaysWhatTheRunDid) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  const struct {
    const char* what;
    std::string keys;
    std::vector<std::string> args;
    int exitCode;
    const char* outcome;
  } runs[] = {
      {"a parameter", "", {"X"}, 200, "refused"},
      {"Esc on the terms", "Enter\nEsc\n", {}, 0, "cancelled"},
      {"a fresh install", FreshInstallKeys(), {}, 0, "installed"},
      {"the same again", RepeatInstallKeys(), {}, 0, "upgraded"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    TempFolder records;
    WriteHostText(records.Path("keys.txt"), run.keys);
    const ToolRun installer =
        RunProgram(s.Path("INSTALL/VL2208SL.EXE"), run.args,
                   {"VELOMAR_DRIVE_C=" + s.Drive(), "VELOMAR_KEYS=" + records.Path("keys.txt"),
                    "VELOMAR_SCREENS=" + records.Path("screens.txt"), "COMSPEC=" + s.Comspec(),
                    std::string("PATH=") + VELOMAR_BINARY_DIR + ":/usr/bin:/bin"},
                   s.Path("INSTALL"));
    ASSERT_EQ(installer.exitCode, run.exitCode) << installer.out << installer.err;
    const ToolRun outcome = DemoFunction(
        "demo_outcome", {std::to_string(installer.exitCode), records.Path("screens.txt")});
    EXPECT_EQ(outcome.out, std::string(run.outcome) + "\n") << outcome.err;
  }
  EXPECT_EQ(DemoFunction("demo_outcome", {"1", "/nonexistent"}).out, "ended with exit code 1\n");
}

// The packages that scripts/setup-debian.sh --list names for the scripts, one a line.
std::set<std::string> SetupPackages(std::vector<std::string> scripts) {
  scripts.insert(scripts.begin(), "--list");
  const ToolRun run = RunProgram(VELOMAR_SOURCE_DIR "/scripts/setup-debian.sh", scripts);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::set<std::string> packages;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) packages.insert(line);
  return packages;
}

// Each demo sets up only what it runs (the terminal demo no browser, emulator or node), and the
// test script everything that any of them does.
TEST(DemoScripts, EachSetsUpWhatItNeeds) {
  const std::set<std::string> everything = SetupPackages({"test"});
  const struct {
    const char* script;
    std::vector<std::string> with, without;
  } cases[] = {
      {"demo",
       {"build-essential", "cmake", "libncurses-dev", "zip"},
       {"chromium", "dosbox", "qemu-system-x86", "clang", "nodejs", "tmux", "libgtest-dev"}},
      {"dos-demo",
       {"cmake", "clang", "dosbox", "qemu-system-x86", "mtools"},
       {"chromium", "nodejs", "libgtest-dev"}},
      {"web-demo",
       {"cmake", "clang", "nodejs", "npm"},
       {"chromium", "dosbox", "qemu-system-x86", "libgtest-dev"}},
      {"power-cut-figures",
       {"cmake", "clang", "libgtest-dev", "qemu-system-x86", "mtools", "dosfstools"},
       {"chromium", "dosbox", "nodejs", "tmux"}},
      {"test",
       {"libgtest-dev", "tmux", "mandoc", "scdoc", "chromium", "dosbox", "nodejs",
        "qemu-system-x86", "mtools", "dosfstools"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::set<std::string> packages = SetupPackages({c.script});
    for (const std::string& package : c.with) EXPECT_TRUE(packages.count(package)) << package;
    for (const std::string& package : c.without) EXPECT_FALSE(packages.count(package)) << package;
    for (const std::string& package : packages) EXPECT_TRUE(everything.count(package)) << package;
  }
  EXPECT_EQ(SetupPackages({}), everything) << "no script named: everything";
  EXPECT_EQ(RunProgram(VELOMAR_SOURCE_DIR "/scripts/setup-debian.sh", {"--list", "frob"}).exitCode,
            2);
}

// A port in use is passed over; the one taken is free.
TEST(DemoScripts, WebDemoTakesTheNextFreePort) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int busy = ntohs(address.sin_port);

  EXPECT_EQ(DemoFunction("demo_port_free", {std::to_string(busy)}).exitCode, 1);
  const ToolRun next = DemoFunction("demo_free_port", {std::to_string(busy)});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  const int port = std::stoi(next.out);
  EXPECT_GT(port, busy);
  EXPECT_LT(port, busy + 100);
  EXPECT_EQ(DemoFunction("demo_port_free", {std::to_string(port)}).exitCode, 0);
  close(listener);
  EXPECT_EQ(DemoFunction("demo_free_port", {std::to_string(busy)}).out,
            std::to_string(busy) + "\n");
}

}  // namespace
