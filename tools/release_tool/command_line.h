// The command line of velomar-release: the sub-commands with their options and operand, parsed
// in one place, and the one form of every message, "velomar-release SUB: FILE: reason".
//
//   velomar-release build -o OUT DIR [--exe FILE | --dos]
//   velomar-release list FILE | stamp ZIP | check ZIP
//   velomar-release [SUB] --help | --version
#pragma once

#include <map>
#include <string>
#include <vector>

// The exit status of every sub-command.
enum ExitStatus : int {
  kExitDone = 0,
  kExitNegative = 1,     // check: the archive fails; list: the installer would refuse the release;
                         // build and stamp: the input makes no release or cannot be stamped
  kExitUsageOrFile = 2,  // a usage error, or a file that cannot be read or written
};

struct OptionInfo {
  char shortName;         // '\0' when there is none
  const char* longName;   // without the leading "--"
  const char* valueName;  // nullptr for a flag
  bool required;
  const char* help;
};

// What a sub-command was given: the value of each option by its long name ("" for a flag that
// was given), and its one operand.
struct Arguments {
  std::map<std::string, std::string> options;
  std::string operand;
  bool Has(const std::string& option) const { return options.count(option) != 0; }
};

struct CommandInfo {
  const char* name;
  const char* operand;   // "DIR", "FILE", "ZIP": every sub-command takes exactly one
  const char* synopsis;  // after "velomar-release "
  const char* summary;   // one line, for the tool's own --help
  std::vector<OptionInfo> options;
  std::string description;  // the lines of SUB --help after the options
  int (*run)(const Arguments&);
};

// The sub-commands, in the order that the help lists them.
const std::vector<CommandInfo>& Commands();

// Runs the whole command line and returns the exit status.
int RunCommandLine(int argc, char** argv);

// "velomar-release SUB: subject: reason" on standard error; returns status. An empty subject
// leaves out its part.
int Report(const char* command, const std::string& subject, const std::string& reason, int status);
// "velomar-release SUB: subject: warning: reason" on standard error.
void Warn(const char* command, const std::string& subject, const std::string& reason);
// The system's reason for the last failure (strerror of errno).
std::string SystemReason();
