// Process and environment: running a program with the command tail's words, the environment,
// the exit, and the host's start-up (drives, start directory, program path, command tail).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "platform/host/host_main.h"
#include "platform/host/host_process.h"
#include "support/built_programs.h"
#include "support/program_exit.h"
#include "support/scoped_env.h"
#include "support/screen_dump.h"
#include "tests/platform/dos_temp_drive.h"

extern char** environ;

namespace dostest {
namespace {

// What a forked child did: how it ended (as waitpid tells it) and what it wrote to standard
// output and standard error.
struct ChildRun {
  int status = -1;
  std::string out, err;
  int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs body in a forked child, standard output and error going to files. A body that returns
// ends the child with exit code 0, its standard output flushed, without the test program's exit
// handlers.
ChildRun InChild(const std::function<void()>& body) {
  TempFolder files;
  const std::string out = files.Path("out"), err = files.Path("err");
  ChildRun run;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(127);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  if (child < 0 || waitpid(child, &run.status, 0) != child) {
    ADD_FAILURE() << "cannot run the child";
    return run;
  }
  run.out = ReadHostText(out);
  run.err = ReadHostText(err);
  return run;
}

using DosProcess = DosDriveTest;

TEST_F(DosProcess, ExecRunsTheProgramInTheDosDirectoryWithTheTailsWords) {
  TempFolder tools;
  const fs::path script = tools.Path("record.sh");
  const fs::path log = tools.Path("log");
  WriteHostText(script,
                "#!/bin/sh\n"
                "pwd -P > \"$VELOMAR_EXEC_LOG\"\n"
                "for word in \"$@\"; do printf '%s\\n' \"$word\" >> \"$VELOMAR_EXEC_LOG\"; done\n"
                "exit 3\n");
  fs::permissions(script, fs::perms::owner_all);
  ScopedEnv logTo("VELOMAR_EXEC_LOG", log.string());  // the child gets the host's environment
  Folder("Work");
  Write("Work/A.CFG", "x");
  ASSERT_EQ(DosChangeDir("WORK"), 0);

  const struct {
    const char* tail;
    const char* words;  // one per line
  } cases[] = {
      // No shell sees the words: nothing is redirected or expanded.
      {" /c PKZIP -a  OLD-CFG.ZIP *.CFG >NUL", "/c\nPKZIP\n-a\nOLD-CFG.ZIP\n*.CFG\n>NUL\n"},
      {"", ""},
      {"   ", ""},
      {"\tVL\tEXPORT ", "VL\nEXPORT\n"},
      {"A\rB", "A\n"},  // the tail ends at a carriage return, as in the PSP
  };
  for (const auto& c : cases) {
    fs::remove(log);
    EXPECT_EQ(DosExec(script.c_str(), c.tail), 0) << c.tail;  // its exit code is not looked at
    EXPECT_EQ(ReadHostText(log), At("Work").string() + "\n" + c.words) << c.tail;
  }
  EXPECT_FALSE(fs::exists(At("Work/NUL")));
  EXPECT_FALSE(fs::exists(At("Work/>NUL")));
}

TEST_F(DosProcess, ExecReportsWhatCannotRun) {
  TempFolder tools;
  const fs::path plain = tools.Path("plain.sh");
  WriteHostText(plain, "#!/bin/sh\n");
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(DosExec(tools.Path("missing").c_str(), ""), -kDosFileNotFound);
  EXPECT_EQ(DosExec("", ""), -kDosFileNotFound);
  EXPECT_EQ(DosExec(plain.c_str(), ""), -kDosAccessDenied);  // no run permission, even for root
  // A tail MS-DOS could not pass is refused rather than run cut short.
  EXPECT_EQ(DosExec("/bin/true", std::string(127, 'x').c_str()), -kDosInvalidFunction);
  EXPECT_EQ(DosExec("/bin/true", (" " + std::string(125, 'x')).c_str()), 0);
}

// A program that cannot start for want of memory is DOS error 8, never a success: an
// environment larger than one exec takes (a string over 128 KiB), and an address space with no
// room for the spawn.
TEST_F(DosProcess, ExecWithoutMemoryForTheProgramIsError8) {
  {
    ScopedEnv big("VELOMAR_TEST_BIG", std::string(200 * 1024, 'x'));
    EXPECT_EQ(DosExec("/bin/true", ""), -kDosInsufficientMemory);
  }
  const ChildRun run = InChild([] {
    rlimit none = {};
    getrlimit(RLIMIT_AS, &none);
    none.rlim_cur = 0;  // every new mapping fails, the spawn's stack among them
    setrlimit(RLIMIT_AS, &none);
    const int16_t result = DosExec("/bin/true", "");
    none.rlim_cur = none.rlim_max;
    setrlimit(RLIMIT_AS, &none);
    std::printf("%d", result);
  });
  EXPECT_EQ(run.out, std::to_string(-kDosInsufficientMemory)) << run.err;
}

TEST(DosEnvironment, GetEnvCutsToTheBuffer) {
  ScopedEnv value("VELOMAR_TEST_VALUE", "abcdef");
  char buffer[64] = "?";
  EXPECT_TRUE(DosGetEnv("VELOMAR_TEST_VALUE", buffer, 4));
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(DosGetEnv("VELOMAR_TEST_VALUE", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcdef");
  unsetenv("VELOMAR_TEST_UNSET");
  EXPECT_FALSE(DosGetEnv("VELOMAR_TEST_UNSET", buffer, sizeof buffer));
}

// The real exit, in a process of its own: the test program takes DosExit over outside RunToEnd
// (support/program_exit.cpp), so the child puts the real one back first.
TEST(DosExit, FlushesStandardOutputAndEndsWithTheCode) {
  const ChildRun run = InChild([] {
    HostSetProcessExit(nullptr);
    std::printf("unfinished line");  // a file is fully buffered: only the exit's flush writes it
    DosExit(7);
  });
  EXPECT_EQ(run.ExitCode(), 7);
  EXPECT_EQ(run.out, "unfinished line");
}

// RunToEnd (support/program_exit.h) takes DosExit over: the code comes back, and what the body
// did before the end stays done; a body that returns says so.
TEST(DosExit, RunToEndTellsTheCodeOrThatTheBodyReturned) {
  for (const int code : {0, 7, 200, 255}) {
    SCOPED_TRACE(code);
    volatile int reached = 0;
    EXPECT_EQ(RunToEnd([&reached, code] {
                reached = 1;
                DosExit(static_cast<uint8_t>(code));
                reached = 2;
              }),
              EndedWith(code));
    EXPECT_EQ(reached, 1);
  }
  EXPECT_EQ(RunToEnd([] {}), Returned());
}

// After RunToEnd the test program's guard is back: an end that no test asked for fails the test
// program, where a cancellation's exit code 0 would pass for a test that passed.
TEST(DosExit, AnEndOutsideRunToEndFailsTheTestProgram) {
  const ChildRun run = InChild([] {
    if (RunToEnd([] { DosExit(3); }) != EndedWith(3)) _exit(99);
    DosExit(0);
  });
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_NE(run.err.find("outside RunToEnd"), std::string::npos) << run.err;
}

struct StartOutcome {
  int exitCode = -1;
  std::string seen;     // drive and directory | program path | command tail
  std::string refusal;  // what went to standard error
};

// Runs HostStart in a child with only the given drive variables (and others, set even when
// empty), in the given directory, with the user's data folder in dataHome unless they name one.
StartOutcome RunHostStart(const std::vector<std::pair<std::string, std::string>>& drives,
                          const fs::path& directory, const char* release,
                          const std::vector<std::string>& args, const fs::path& dataHome) {
  const ChildRun run = InChild([&] {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("VELOMAR_DRIVE_") + letter).c_str());
    }
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    for (const auto& [name, value] : drives) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(directory.c_str()) != 0) _exit(99);
    std::vector<std::string> words = {"velomar-install"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    HostStart(static_cast<int>(words.size()), argv.data(), release);
    char dir[64];
    char path[128];
    char tail[128];
    if (DosCurrentDir(0, dir) != 0) _exit(98);
    DosProgramPath(path);
    DosCommandLine(tail);
    std::printf("%c:\\%s|%s|%s", static_cast<char>('A' + DosCurrentDrive()), dir, path, tail);
  });
  StartOutcome outcome;
  outcome.exitCode = run.ExitCode();
  outcome.seen = run.out;
  outcome.refusal = run.err;
  return outcome;
}

// The DOS form of a host path on a drive mapped to the host's root, as DOS shows a current
// directory.
std::string ShownUnderRoot(const fs::path& host) {
  std::string shown = host.string().substr(1);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return shown;
}

TEST(HostStart, MapsTheStartDirectoryAndTheRelease) {
  TempFolder folder;
  const fs::path root = folder.path();
  fs::create_directories(root / "Sub" / std::string(60, 'd'));
  WriteHostText(root / "VL2208SL.EXE", "release");
  std::string rootHostDos = root.string().substr(1);
  std::replace(rootHostDos.begin(), rootHostDos.end(), '/', '\\');
  const std::string release = (root / "VL2208SL.EXE").string();
  const std::vector<std::pair<std::string, std::string>> onE = {{"VELOMAR_DRIVE_E", root}};
  const std::vector<std::pair<std::string, std::string>> onEAlone = {{"VELOMAR_DRIVE_E", root},
                                                                     {"VELOMAR_DRIVE_Z", ""}};
  const std::string longWord(200, 'w');
  // The user's own drive C: below HOME, made already, with a directory to start in.
  const fs::path home = root / "home";
  fs::create_directories(home / ".local/share/velomar/drive_c/Work");
  // A data folder whose drive C: is not used.
  const fs::path unused = root / "unused";
  fs::create_directories(unused / "velomar/drive_c/WORK");

  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> drives;
    fs::path directory;
    const char* release;
    std::vector<std::string> args;
    int exitCode;
    std::string expected;  // what the child saw, or a part of the refusal
  } cases[] = {
      {"no drive variables: Z: is the host root (and C: the user's own folder, made)",
       {},
       root / "Sub",
       release.c_str(),
       {"A", "b"},
       0,
       "Z:\\" + ShownUnderRoot(root / "Sub") + "|Z:\\" + rootHostDos + "\\VL2208SL.EXE| A b"},
      {"C: unset is below HOME without XDG_DATA_HOME (a relative one is not used)",
       {{"HOME", home.string()}, {"XDG_DATA_HOME", "relative/data"}},
       home / ".local/share/velomar/drive_c/Work",
       release.c_str(),
       {},
       0,
       "C:\\WORK|Z:\\" + rootHostDos + "\\VL2208SL.EXE|"},
      {"an empty value leaves the letter unmapped",
       {{"VELOMAR_DRIVE_C", ""}, {"VELOMAR_DRIVE_E", root}, {"XDG_DATA_HOME", unused.string()}},
       unused / "velomar/drive_c/WORK",
       release.c_str(),
       {},
       0,
       "E:\\UNUSED\\VELOMAR\\DRIVE_C\\WORK|E:\\VL2208SL.EXE|"},
      {"no home for the user's drive C:",
       {{"HOME", ""}, {"XDG_DATA_HOME", ""}},
       root,
       release.c_str(),
       {},
       200,
       "drive C: needs a home folder (set HOME, or VELOMAR_DRIVE_C)"},
      {"the user's drive C: cannot be made",
       {{"XDG_DATA_HOME", release}},
       root,
       release.c_str(),
       {},
       200,
       "/velomar/drive_c of drive C: cannot be made (set VELOMAR_DRIVE_C)"},
      {"a relative release is made absolute at start",
       onE,
       root / "Sub",
       "../VL2208SL.EXE",
       {},
       0,
       "E:\\SUB|E:\\VL2208SL.EXE|"},
      {"a missing release is named, for the open to fail later",
       onE,
       root,
       "NOSUCH.EXE",
       {},
       0,
       "E:\\|E:\\NOSUCH.EXE|"},
      {"the command tail is cut at 127 characters",
       onE,
       root,
       release.c_str(),
       {longWord, "x"},
       0,
       "E:\\|E:\\VL2208SL.EXE| " + std::string(126, 'w')},
      {"start directory outside every drive",
       onEAlone,
       fs::temp_directory_path(),
       release.c_str(),
       {},
       200,
       "is not on a mapped DOS drive (set VELOMAR_DRIVE_C)"},
      {"without a release, the program itself, outside the drive",
       onEAlone,
       root,
       nullptr,
       {},
       200,
       "release file"},
      {"a drive variable naming no folder",
       {{"VELOMAR_DRIVE_F", (root / "none").string()}},
       root,
       release.c_str(),
       {},
       200,
       "VELOMAR_DRIVE_F="},
      {"a release whose name a directory search cannot show",
       onE,
       root,
       "velomar-release-2208.exe",
       {},
       200,
       "needs a DOS name of at most 8.3 characters"},
      {"a release with a second dot, which no DOS name has",
       onE,
       root,
       "VL2208SL.EXE.BAK",
       {},
       200,
       "has a path DOS cannot use"},
      {"a start directory too deep for DOS",
       onE,
       root / "Sub" / std::string(60, 'd'),
       release.c_str(),
       {},
       200,
       "too deep"},
  };
  for (const auto& c : cases) {
    const StartOutcome outcome =
        RunHostStart(c.drives, c.directory, c.release, c.args, root / "data");
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << ": " << outcome.refusal;
    if (c.exitCode == 0) {
      EXPECT_EQ(outcome.seen, c.expected) << c.what;
      EXPECT_EQ(outcome.refusal, "") << c.what;
    } else {
      EXPECT_EQ(outcome.seen, "") << c.what;
      EXPECT_NE(outcome.refusal.find(c.expected), std::string::npos)
          << c.what << ": " << outcome.refusal;
      EXPECT_EQ(outcome.refusal.rfind("velomar-install: ", 0), 0u) << outcome.refusal;
      EXPECT_EQ(std::count(outcome.refusal.begin(), outcome.refusal.end(), '\n'), 1) << c.what;
    }
  }
  EXPECT_TRUE(fs::is_directory(root / "data/velomar/drive_c")) << "made on first use";
  EXPECT_EQ(fs::status(root / "data/velomar").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(HostStart, TheInstallerRefusesAStartOutsideEveryDrive) {
  SKIP_UNLESS_BUILT({kInstallerProgram});  // the forked start-up cases run without it
  TempFolder drive;
  TempFolder elsewhere;
  TempFolder data;
  WriteHostText(drive.Path("VL2208SL.EXE"), "release");
  InstallerOptions options;
  options.program = BuiltProgram(kInstallerProgram);
  options.directory = elsewhere.path();
  // Only these of the installer's variables: every other one is unset.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string variable = *e;
    if (variable.rfind("VELOMAR_", 0) == 0)
      options.environment.emplace_back(variable.substr(0, variable.find('=')), "");
  }
  options.environment.insert(options.environment.end(),
                             {{"VELOMAR_KEYS", ""},
                              {"VELOMAR_SCREENS", ""},
                              {"VELOMAR_DRIVE_D", drive.path()},
                              {"VELOMAR_DRIVE_Z", drive.path()},
                              {"XDG_DATA_HOME", data.path()},
                              {"VELOMAR_RELEASE", drive.Path("VL2208SL.EXE")}});
  const InstallerRun run = RunInstaller(options);
  EXPECT_EQ(run.exitCode, 200);
  EXPECT_EQ(run.err, "velomar-install: the current directory " + elsewhere.path() +
                         " is not on a mapped DOS drive (set VELOMAR_DRIVE_C)\n");
}

}  // namespace
}  // namespace dostest
