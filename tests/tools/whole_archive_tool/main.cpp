// velomar-release-whole: the stamp and check of velomar-release as they were when they held the
// archive whole in memory (the sources beside this one, unchanged but for their includes), with
// the rest of the tool as it is. The streaming ones must give the same archives, output and exit
// codes byte for byte (tests/tools/streamed_archive_tests.cpp); this program is only built for
// that comparison.
#include "release_tool/command_line.h"
#include "release_tool/release_commands.h"

const std::vector<CommandInfo>& Commands() {
  static const std::vector<CommandInfo> commands = {
      {"stamp",
       "ZIP",
       "stamp ZIP",
       "write the check record, the archive read whole",
       {},
       "",
       StampCommand},
      {"check",
       "ZIP",
       "check ZIP",
       "run the integrity test, the archive read whole",
       {},
       "",
       CheckCommand},
  };
  return commands;
}

int main(int argc, char** argv) {
  return RunCommandLine(argc, argv);
}
