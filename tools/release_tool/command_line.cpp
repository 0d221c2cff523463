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

// As GNU programs print it: the program, its package in parentheses, the version after the last
// space, for a script to take.
void PrintVersion() {
  std::printf("%s (Velomar) %s\n", kTool, VELOMAR_VERSION);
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

// Takes arg as the sub-command's operand; false, with the error, when it is empty or the
// operand was given before.
bool TakeOperand(const CommandInfo& command, const std::string& arg, bool& operandGiven,
                 Arguments& args, UsageError& error) {
  if (arg.empty()) {
    error = {"''", "an empty " + std::string(command.operand) + " name"};
    return false;
  }
  if (operandGiven) {
    error = {arg, std::string("one ") + command.operand + " only"};
    return false;
  }
  args.operand = arg;
  operandGiven = true;
  return true;
}

// The option that arg names ("--exe", "-o"), and in value what is joined to it ("--exe=FILE",
// "-oOUT"), joined telling whether anything is; nullptr when the command has no such option.
const OptionInfo* NamedOption(const CommandInfo& command, const std::string& arg,
                              std::string& value, bool& joined) {
  if (arg[1] == '-') {
    const size_t equals = arg.find('=');
    joined = equals != std::string::npos;
    if (joined) value = arg.substr(equals + 1);
    return FindLong(command, arg.substr(2, joined ? equals - 2 : equals));
  }
  joined = arg.size() > 2;
  if (joined) value = arg.substr(2);
  return FindShort(command, arg[1]);
}

// Takes the option argv[i] into args with its value, which may be the next argument (i then
// moves on to it); false, with the error, when the option will not do.
bool TakeOption(const CommandInfo& command, int argc, char** argv, int& i, Arguments& args,
                UsageError& error) {
  const std::string arg = argv[i];
  std::string value;
  bool joined = false;
  const OptionInfo* option = NamedOption(command, arg, value, joined);
  if (option == nullptr) {
    error = {arg, "unknown option"};
    return false;
  }
  if (option->valueName == nullptr && joined) {
    error = {arg, "takes no value"};
    return false;
  }
  if (option->valueName != nullptr && !joined) {
    if (i + 1 == argc) {
      error = {arg, std::string("needs ") + option->valueName};
      return false;
    }
    value = argv[++i];
  }
  if (option->valueName != nullptr && value.empty()) {
    error = {arg, std::string("an empty ") + option->valueName + " name"};
    return false;
  }
  if (args.Has(option->longName)) {
    error = {arg, "given twice"};
    return false;
  }
  args.options[option->longName] = value;
  return true;
}

// Whether the command's required options and its operand were all given; false, with the first
// that is missing as the error, when not.
bool NothingMissing(const CommandInfo& command, bool operandGiven, const Arguments& args,
                    UsageError& error) {
  for (const OptionInfo& option : command.options)
    if (option.required && !args.Has(option.longName)) {
      error = {option.shortName != '\0'
                   ? std::string("-") + option.shortName + " " + option.valueName
                   : std::string("--") + option.longName,
               "missing"};
      return false;
    }
  if (!operandGiven) {
    error = {command.operand, "missing"};
    return false;
  }
  return true;
}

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
    } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!TakeOperand(command, arg, operandGiven, args, error)) return Parsed::kError;
    } else if (arg == "--help" || arg == "-h") {
      return Parsed::kHelp;
    } else if (arg == "--version") {
      return Parsed::kVersion;
    } else if (!TakeOption(command, argc, argv, i, args, error)) {
      return Parsed::kError;
    }
  }
  return NothingMissing(command, operandGiven, args, error) ? Parsed::kArguments : Parsed::kError;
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
