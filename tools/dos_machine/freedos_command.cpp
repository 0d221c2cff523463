// velomar-freedos: a FreeDOS machine in QEMU over a host folder, for scripts/dos-demo.sh --freedos
// and the scripts and benchmarks that run a batch under FreeDOS beside DOSBox. The folder becomes
// the hard disk C: (an MBR and one FAT partition on the second track, as DOS's FDISK made them)
// and comes back from it when the machine has ended, with what DOS did to it and the files' DOS
// dates; A: is a copy of the boot diskette with an AUTOEXEC.BAT of the lines given. The machine
// is the one the DOS tests run (freedos_machine.h).
//
//   velomar-freedos [--terminal] [--timeout SECONDS] [--file PATH]... FLOPPY FOLDER LINE...
//
// Headless by default: the run ends when the guest resets the machine, which ENDVM.COM
// (tests/dos/programs, put on A: with --file, its line the last) does once DOS's buffers are on
// the disk; exit code 0 then, 1 when the machine did not end that way within SECONDS (300 by
// default), with QEMU's log and the last screen on standard error. With --terminal QEMU shows the
// machine in this terminal (its curses display; Esc then 2, or Alt-2, opens its monitor, where
// "quit" ends it) until QEMU ends, and its exit code is the command's. 2: the command line was
// not understood or the machine could not be made.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dos_machine/fat_disk.h"
#include "dos_machine/freedos_machine.h"
#include "dos_machine/machine_files.h"

namespace fs = std::filesystem;

namespace {

struct CommandLine {
  bool terminal = false;
  int timeoutSeconds = 300;
  std::vector<std::string> files;
  std::string floppy, folder;
  std::vector<std::string> lines;
};

int Usage(const std::string& why) {
  std::fprintf(stderr,
               "velomar-freedos: %s\nusage: velomar-freedos [--terminal] [--timeout SECONDS] "
               "[--file PATH]... FLOPPY FOLDER LINE...\n",
               why.c_str());
  return 2;
}

// Why the arguments are not the command's; empty when they are, with *command filled in.
std::string Parse(int argc, char** argv, CommandLine* command) {
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--timeout" || arg == "--file";
    if (valued && i + 1 == argc) return "an option without its value";
    if (arg == "--terminal") {
      command->terminal = true;
    } else if (arg == "--timeout") {
      command->timeoutSeconds = std::atoi(argv[++i]);
      if (command->timeoutSeconds <= 0) return "not a number of seconds";
    } else if (arg == "--file") {
      command->files.push_back(argv[++i]);
    } else if (arg.rfind("--", 0) == 0) {
      return "an unknown option";
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() < 3) return "FLOPPY, FOLDER and a line are needed";
  command->floppy = operands[0];
  command->folder = operands[1];
  command->lines.assign(operands.begin() + 2, operands.end());
  if (!fs::is_regular_file(command->floppy)) return "FLOPPY is not a file";
  if (!fs::is_directory(command->folder)) return "FOLDER is not a folder";
  return "";
}

// A: and C: in the work folder; false with the reason.
bool MakeDrives(const CommandLine& command, FreeDosMachine* machine, std::string* error) {
  std::string autoexec;
  for (const std::string& line : command.lines) autoexec += line + "\r\n";
  std::vector<std::pair<std::string, std::string>> files = {{"AUTOEXEC.BAT", autoexec}};
  for (const std::string& file : command.files) {
    if (!fs::is_regular_file(file)) {
      *error = file + " is not a file";
      return false;
    }
    files.emplace_back(fs::path(file).filename().string(), ReadWholeFile(file));
  }
  machine->floppyA = machine->work + "/a.img";
  const std::string diskC = machine->work + "/c.img";
  machine->diskC = RawImage(diskC);
  return CopyBootDiskette(command.floppy, machine->floppyA, files, error) &&
         MakeHardDisk(diskC, DriveCBytes(command.folder), "DRIVE C", command.folder, error);
}

// The machine headless: 0 when ENDVM ended it.
int RunHeadless(const FreeDosMachine& machine, int timeoutSeconds) {
  const FreeDosRun run = RunFreeDos(machine, {}, timeoutSeconds);
  if (EndedByEndvm(run)) return 0;
  std::fprintf(stderr, "%s", run.log.c_str());
  std::fprintf(stderr, "velomar-freedos: %s\n",
               !run.started  ? "QEMU did not start"
               : run.stopped ? "the machine reset before ENDVM ran"
                             : "the machine did not end in time");
  if (!run.screenRead) return 1;
  int rows = 25;  // up to the last row that holds something
  while (rows > 0 && run.screen.TrimmedRow(rows - 1).empty()) --rows;
  for (int row = 0; row < rows; ++row)
    std::fprintf(stderr, "%s\n", run.screen.TrimmedRow(row).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine command;
  const std::string why = Parse(argc, argv, &command);
  if (!why.empty()) return Usage(why);
  std::string pattern = (fs::temp_directory_path() / "velomar-freedos-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return Usage("no temporary folder");
  FreeDosMachine machine;
  machine.work = pattern;
  std::string error;
  int status = 2;
  if (MakeDrives(command, &machine, &error)) {
    status = command.terminal ? RunFreeDosOnTerminal(machine)
                              : RunHeadless(machine, command.timeoutSeconds);
    // What DOS left on C: goes back into the folder, whatever the end.
    if (!ExtractDrive(PartitionDrive(machine.work + "/c.img"), command.folder, &error)) status = 2;
  }
  if (!error.empty()) std::fprintf(stderr, "velomar-freedos: %s\n", error.c_str());
  std::error_code ignored;
  fs::remove_all(machine.work, ignored);
  return status;
}
