/*
 * Turns the argument vector into one call of a sub-command. RunCommandLine answers the tool-wide
 * help and version itself, then looks the sub-command up by name in Commands() and hands Parse the
 * arguments after that name. Parse is driven by that table's option entries: it fills an Arguments
 * and stops at the first error, and only a complete set reaches the sub-command's run function,
 * whose result becomes the exit status. Usage errors leave through Report with kExitUsageOrFile.
 */
#include "release_tool/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char kTool[] = "velomar-release";

// What Parse rejected: argument becomes the subject of Report's message, reason the text before ";
// see". For a missing operand, argument is the operand's own name, such as "DIR".
struct UsageError {
  std::string argument;
  std::string reason;
};

void PrintVersion() {
  std::printf("%s %s (Velomar 2208 release tool)\n", kTool, VELOMAR_VERSION);
}

void PrintToolHelp() {
  std::printf("Usage: %s COMMAND ARGUMENTS\n", kTool);
  std::puts(
      "Builds and lists Velomar 2208 release files, stamps and checks distribution archives.\n");
  std::puts("Commands:");
  for (const CommandInfo& command : Commands())
    std::printf("  %s\n      %s\n", command.synopsis, command.summary);
  std::printf(
      "\n  %s COMMAND --help    the command's options\n"
      "  %s --version         the version\n\n"
      "Exit status:\n"
      "  0  done\n"
      "  1  a negative verdict: check: the archive fails; list: the installer would refuse the\n"
      "     release; build, stamp: the input makes no release or cannot be stamped\n"
      "  2  a usage error, or a file that cannot be read or written\n",
      kTool, kTool);
}

void PrintCommandHelp(const CommandInfo& command) {
  std::printf("Usage: %s %s\n\n", kTool, command.synopsis);
  for (const OptionInfo& option : command.options) {
    std::string names = option.shortName != '\0' ? std::string("-") + option.shortName + ", " : "";
    names += std::string("--") + option.longName;
    if (option.valueName != nullptr) names += std::string(" ") + option.valueName;
    std::printf("  %-20s %s\n", names.c_str(), option.help);
  }
  std::printf("  %-20s %s\n  %-20s %s\n\n%s", "-h, --help", "this help", "--version", "the version",
              command.description.c_str());
}

const OptionInfo* FindLong(const CommandInfo& command, const std::string& name) {
  for (const OptionInfo& option : command.options)
    if (name == option.longName) return &option;
  return nullptr;
}

// An entry without a short name holds '\0', which no argument matches: Parse calls this only for
// arguments of two characters or more.
const OptionInfo* FindShort(const CommandInfo& command, char name) {
  for (const OptionInfo& option : command.options)
    if (option.shortName == name) return &option;
  return nullptr;
}

// How Parse ended. args is complete only with kArguments and may be partly filled otherwise; error
// is set only with kError.
enum class Parsed { kArguments, kHelp, kVersion, kError };

// The arguments after the sub-command's name. Options and the operand come in any order; "--"
// ends the options; an option's value follows it ("-o OUT", "--exe FILE") or is joined to it
// ("-oOUT", "--exe=FILE").
Parsed Parse(const CommandInfo& command, int argc, char** argv, Arguments& args,
             UsageError& error) {
  bool operandGiven = false;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is too short for an option and counts as the operand. After "--" a file name may
    // begin with a dash, as in "-- -old.zip".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) {
        error = {"''", "an empty " + std::string(command.operand) + " name"};
        return Parsed::kError;
      }
      if (operandGiven) {
        error = {arg, std::string("one ") + command.operand + " only"};
        return Parsed::kError;
      }
      args.operand = arg;
      operandGiven = true;
      continue;
    }
    // Help and version end the parse at once, even with the operand or a required option still
    // absent; an error in an earlier argument comes first.
    if (arg == "--help" || arg == "-h") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;

    const OptionInfo* option = nullptr;
    std::string value;
    bool joined = false;
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // In "--exe=FILE" equals is 5, so substr(2, 3) gives "exe"; without "=" the length is npos
      // and takes the rest.
      option = FindLong(command, arg.substr(2, equals == std::string::npos ? equals : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        joined = true;
      }
    } else {
      option = FindShort(command, arg[1]);
      if (arg.size() > 2) {
        value = arg.substr(2);
        joined = true;
      }
    }
    if (option == nullptr) {
      error = {arg, "unknown option"};
      return Parsed::kError;
    }
    // Short flags cannot be run together: the letters after the first count as a joined value,
    // which a flag refuses.
    if (option->valueName == nullptr && joined) {
      error = {arg, "takes no value"};
      return Parsed::kError;
    }
    if (option->valueName != nullptr && !joined) {
      if (i + 1 == argc) {
        error = {arg, std::string("needs ") + option->valueName};
        return Parsed::kError;
      }
      // The next argument is taken whatever it looks like, so "-o --help" gives the value
      // "--help". Advancing i keeps the loop from parsing it again.
      value = argv[++i];
    }
    if (option->valueName != nullptr && value.empty()) {
      error = {arg, std::string("an empty ") + option->valueName + " name"};
      return Parsed::kError;
    }
    // Has tests presence, not the value, because a flag is stored with an empty one. The test must
    // precede the assignment, which would replace the first value.
    if (args.Has(option->longName)) {
      error = {arg, "given twice"};
      return Parsed::kError;
    }
    args.options[option->longName] = value;
  }
  for (const OptionInfo& option : command.options)
    if (option.required && !args.Has(option.longName)) {
      error = {option.shortName != '\0'
                   ? std::string("-") + option.shortName + " " + option.valueName
                   : std::string("--") + option.longName,
               "missing"};
      return Parsed::kError;
    }
  if (!operandGiven) {
    error = {command.operand, "missing"};
    return Parsed::kError;
  }
  return Parsed::kArguments;
}

}  // namespace

int Report(const char* command, const std::string& subject, const std::string& reason, int status) {
  // Lines already printed, such as the table of ListCommand, must come before the message when
  // both streams go to one place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s%s: %s%s%s\n", kTool, command[0] != '\0' ? " " : "", command,
               subject.c_str(), subject.empty() ? "" : ": ", reason.c_str());
  return status;
}

void Warn(const char* command, const std::string& subject, const std::string& reason) {
  Report(command, subject, "warning: " + reason, kExitDone);
}

// Call it straight after the failure, before another library call can change errno.
std::string SystemReason() {
  return std::strerror(errno);
}

int RunCommandLine(int argc, char** argv) {
  if (argc < 2)
    return Report(
        "", "",
        std::string("a command is needed: build, list, stamp or check; see ") + kTool + " --help",
        kExitUsageOrFile);
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    PrintToolHelp();
    return kExitDone;
  }
  if (name == "--version") {
    PrintVersion();
    return kExitDone;
  }
  for (const CommandInfo& command : Commands()) {
    if (name != command.name) continue;
    Arguments args;
    UsageError error;
    // For "check a.zip" argc is 3 and Parse sees one argument, "a.zip", at index 0.
    switch (Parse(command, argc - 2, argv + 2, args, error)) {
      case Parsed::kHelp:
        PrintCommandHelp(command);
        return kExitDone;
      case Parsed::kVersion:
        PrintVersion();
        return kExitDone;
      case Parsed::kError:
        return Report(command.name, error.argument,
                      error.reason + "; see " + kTool + " " + command.name + " --help",
                      kExitUsageOrFile);
      case Parsed::kArguments:
        return command.run(args);
    }
  }
  // An empty name is valid here: its name[0] is '\0', so it is reported as an unknown command.
  return Report("", name,
                std::string(name[0] == '-' ? "unknown option" : "unknown command") + "; see " +
                    kTool + " --help",
                kExitUsageOrFile);
}
