// velomar-release: builds and lists release files, stamps and checks distribution archives.
#include "release_tool/command_line.h"
#include "release_tool/release_commands.h"

namespace {

// build --help names where --dos takes the MS-DOS installer from, between these.
const char kBuildHelpBefore[] =
    "Builds the release OUT from the 20 product files in DIR, found by name in any case.\n"
    "Without --exe or --dos the executable part is the host launcher, which runs\n"
    "velomar-install on the release; with --dos it is the MS-DOS installer installed with\n"
    "this tool, ";
// Opens with a full stop because it ends the sentence that kBuildHelpBefore leaves open after
// "this tool, ". PrintCommandHelp prints the joined text through %s and adds no newline, so the
// last line here must keep its own.
const char kBuildHelpAfter[] =
    ".\n"
    "OUT is replaced whole, so that a failed build leaves it as it was; a link is followed, a\n"
    "FIFO or character device (/dev/null) written through, and - is standard output.\n"
    "Each product file whose size differs from release 2208's, and each other file in DIR,\n"
    "is named in a warning.\n\n"
    "Exit status: 0 built; 1 refused: the executable part is longer than 46000 bytes, not an\n"
    "MZ program or too short for the key positions, or the release would pass 2147483647\n"
    "bytes; 2 a usage error, a product file missing or unreadable, OUT not writable or\n"
    "refused (a folder, a block device, a link to nothing, - on a terminal).\n";

}  // namespace

// RunCommandLine finds the sub-command by name here, Parse accepts just the options listed, and
// both help screens are printed from the same entries. The message for a missing command spells
// out the four names itself, so a new entry must be added there too.
const std::vector<CommandInfo>& Commands() {
  // Built once, on the first call, so InstalledDosInstaller runs then whichever sub-command was
  // named. Fields are matched by position: two swapped strings would still compile. A required
  // option with a short name needs a value name, which NothingMissing appends: build without -o
  // reports "-o OUT: missing". Nothing here can say that --exe and --dos exclude each other, so
  // Parse passes both on to BuildCommand.
  static const std::vector<CommandInfo> commands = {
      {"build",
       "DIR",
       "build -o OUT DIR [--exe FILE | --dos]",
       "build a release from the 20 product files in DIR",
       {{'o', "output", "OUT", true, "the release file to write (replaced whole, with run bits)"},
        {'\0', "exe", "FILE", false,
         "the executable part: an MS-DOS (MZ) program, at most 46000 bytes"},
        {'\0', "dos", nullptr, false, "the executable part is the MS-DOS installer (below)"}},
       kBuildHelpBefore + InstalledDosInstaller() + kBuildHelpAfter,
       BuildCommand},
      {"list",
       "FILE",
       "list FILE",
       "show a release's table of contents and whether the installer accepts it",
       {},
       "Prints the release's TotalLength and, for each of its 20 entries, number, name, size,\n"
       "offset and key, then \"accepted\" or \"refused: \" and the installer's first reason.\n\n"
       "Exit status: 0 accepted; 1 the installer would refuse the release, or FILE is not a\n"
       "release; 2 a usage error or FILE cannot be read.\n",
       ListCommand},
      {"stamp",
       "ZIP",
       "stamp ZIP",
       "write the check record into the distribution archive's ZIP comment",
       {},
       "Writes the check record into the ZIP comment of the archive, so that the installer's\n"
       "integrity test passes; the archive stays a valid ZIP. ZIP is replaced by a new file of\n"
       "the same mode (other hard links to it keep the old bytes; a link is followed, anything\n"
       "but a regular file refused); stamping again changes nothing.\n\n"
       "Exit status: 0 stamped; 1 ZIP is not a ZIP archive or leaves no room for the record;\n"
       "2 a usage error, or ZIP cannot be read or written.\n",
       StampCommand},
      {"check",
       "ZIP",
       "check ZIP",
       "run the integrity test's computation on the archive",
       {},
       "Runs the installer's integrity test on the archive without its screens: prints the\n"
       "checked length, the four computed and stored values, then \"pass\" or \"fail\".\n\n"
       "Exit status: 0 pass; 1 fail (also for an archive without a check record); 2 a usage\n"
       "error, or ZIP cannot be read or is not a ZIP archive.\n",
       CheckCommand},
  };
  // The table is constant and lives until the program exits, so the option pointers that FindLong
  // and FindShort return into it stay valid.
  return commands;
}

// The status returned becomes the exit status of the process.
int main(int argc, char** argv) {
  // The program name in argv[0] is not used: messages take theirs from kTool, and Parse starts at
  // argv + 2.
  return RunCommandLine(argc, argv);
}
