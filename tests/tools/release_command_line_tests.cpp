// The command line of velomar-release, run as the real program: each case an argument list with
// the exit code and the beginning of the one line it writes (help and version on standard
// output, everything else on standard error, in the form "velomar-release SUB: ARGUMENT: why").
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/release_fixture.h"
#include "support/test_cases.h"

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  bool toStandardOutput;  // the text goes to standard output, and standard error stays empty
  const char* start;      // how the text begins (a usage error: its whole line, up to "; see")
  friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

const CommandLineCase kCases[] = {
    {"NoCommand",
     {},
     2,
     false,
     "velomar-release: a command is needed: build, list, stamp or check"},
    {"Help", {"--help"}, 0, true, "Usage: velomar-release COMMAND ARGUMENTS\n"},
    {"ShortHelp", {"-h"}, 0, true, "Usage: velomar-release COMMAND ARGUMENTS\n"},
    {"Version", {"--version"}, 0, true, "velomar-release (Velomar) 1.0.0\n"},
    {"UnknownCommand", {"frob"}, 2, false, "velomar-release: frob: unknown command"},
    {"UnknownToolOption", {"--frob"}, 2, false, "velomar-release: --frob: unknown option"},
    {"BuildHelp",
     {"build", "--help"},
     0,
     true,
     "Usage: velomar-release build -o OUT DIR [--exe FILE | --dos]\n"},
    {"BuildHelpAfterArguments",
     {"build", "-o", "OUT", "DIR", "-h"},
     0,
     true,
     "Usage: velomar-release build "},
    {"ListHelp", {"list", "--help"}, 0, true, "Usage: velomar-release list FILE\n"},
    {"StampHelp", {"stamp", "--help"}, 0, true, "Usage: velomar-release stamp ZIP\n"},
    {"CheckHelp", {"check", "--help"}, 0, true, "Usage: velomar-release check ZIP\n"},
    {"CommandVersion", {"check", "--version"}, 0, true, "velomar-release (Velomar) 1.0.0\n"},
    {"BuildWithoutOutput", {"build", "DIR"}, 2, false, "velomar-release build: -o OUT: missing; "},
    {"BuildWithoutFolder",
     {"build", "-o", "OUT"},
     2,
     false,
     "velomar-release build: DIR: missing; "},
    {"OptionWithoutValue",
     {"build", "DIR", "-o"},
     2,
     false,
     "velomar-release build: -o: needs OUT; "},
    {"EmptyValue",
     {"build", "DIR", "--output="},
     2,
     false,
     "velomar-release build: --output=: an empty OUT name; "},
    {"UnknownOption",
     {"build", "--frob", "-o", "OUT", "DIR"},
     2,
     false,
     "velomar-release build: --frob: unknown option; "},
    {"OptionTwice",
     {"build", "-oA", "--output", "B", "DIR"},
     2,
     false,
     "velomar-release build: --output: given twice; "},
    {"FlagWithValue",
     {"build", "--dos=yes", "-o", "OUT", "DIR"},
     2,
     false,
     "velomar-release build: --dos=yes: takes no value; "},
    {"ExeAndDos",
     {"build", "--exe", "E", "--dos", "-o", "OUT", "DIR"},
     2,
     false,
     "velomar-release build: --dos: cannot be given with --exe; "},
    {"ListTwoFiles",
     {"list", "A.EXE", "B.EXE"},
     2,
     false,
     "velomar-release list: B.EXE: one FILE only; "},
    {"ListNoFile", {"list"}, 2, false, "velomar-release list: FILE: missing; "},
    {"ListEmptyName", {"list", ""}, 2, false, "velomar-release list: '': an empty FILE name; "},
    {"CheckUnknownOption",
     {"check", "-x", "A.ZIP"},
     2,
     false,
     "velomar-release check: -x: unknown option; "},
    // After "--" an argument is a file name, whatever it looks like.
    {"OptionsEnded",
     {"stamp", "--", "--help"},
     2,
     false,
     "velomar-release stamp: --help: No such file or directory\n"},
};

class ReleaseCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReleaseCommandLine, ExitCodeAndMessage) {
  const CommandLineCase& c = GetParam();
  const ToolRun run = RunReleaseTool(c.args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  const std::string& text = c.toStandardOutput ? run.out : run.err;
  const std::string& other = c.toStandardOutput ? run.err : run.out;
  EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start) << text;
  EXPECT_EQ(other, "");
  if (!c.toStandardOutput) {
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // The tool's name stands once at the start: the prefix is not repeated.
    const size_t see = text.find("; see velomar-release");
    EXPECT_EQ(text.find("velomar-release", 1), see == std::string::npos ? see : see + 6) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseCommandLine, testing::ValuesIn(kCases), CaseName());

// The tool's help has a line for each sub-command and the exit codes; each sub-command's help
// names each of its options and its exit status.
TEST(ReleaseHelp, NamesEveryCommandOptionAndExitCode) {
  const ToolRun help = RunReleaseTool({"--help"});
  for (const char* line : {"\n  build -o OUT DIR [--exe FILE | --dos]\n", "\n  list FILE\n",
                           "\n  stamp ZIP\n", "\n  check ZIP\n", "\n  0  done\n", "\n  1  ",
                           "\n  2  a usage error, or a file that cannot be read or written\n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << " in\n" << help.out;
  const ToolRun build = RunReleaseTool({"build", "--help"});
  for (const char* option : {"-o, --output OUT", "--exe FILE", "--dos", "-h, --help", "--version",
                             "Exit status: 0 built; 1 refused"})
    EXPECT_NE(build.out.find(option), std::string::npos) << option << " in\n" << build.out;
  for (const char* command : {"list", "stamp", "check"}) {
    const ToolRun run = RunReleaseTool({command, "--help"});
    EXPECT_NE(run.out.find("Exit status: 0 "), std::string::npos) << run.out;
  }
}

}  // namespace
