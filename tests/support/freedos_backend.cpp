// FreeDOS in QEMU (the machine of tools/dos_machine): each run starts from copies. The boot
// floppy that VELOMAR_FREEDOS_FLOPPY names is copied to A: with a CONFIG.SYS (BREAK, a 2,048-byte
// environment), an AUTOEXEC.BAT of our own and ENDVM.COM (tests/dos/programs); the session's
// drive folder becomes a hard disk image (32 MB at least, FAT16), and DosRunOptions::driveD a
// second, smaller one. AUTOEXEC.BAT makes C:\ current, calls C:\RUN.BAT, starts a second FreeCom
// when the batch is not to end the session, and runs A:\ENDVM, which flushes DOS's buffers and
// resets the machine, which stops with the screen in memory. Then the drive folder is emptied and
// filled again from the image, so that it holds what DOS left there, deletions and file dates
// included.
//
// For a power cut (FreeDosOptions::powerCut) AUTOEXEC.BAT loads POWERCUT.COM from A: before the
// batch and, when the run gets there, has it write its log to A:\CALLS.TXT after it, which comes
// back from the floppy image; a cut is its mark in the intra-application area beside ENDVM's.
// With sameDisk C: is the image the last run left (RUN.BAT copied onto it when it differs); with
// checkDisk fsck.fat -n checks a copy of its partition after the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dos_machine/fat_check.h"
#include "dos_machine/fat_disk.h"
#include "dos_machine/freedos_machine.h"
#include "dos_machine/host_programs.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "support/dos_backend.h"
#include "support/dos_keys.h"
#include "support/dos_session.h"
#include "support/host_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kPrograms = VELOMAR_BINARY_DIR "/tests/dos/";

std::string Floppy() {
  const char* floppy = std::getenv("VELOMAR_FREEDOS_FLOPPY");
  return floppy != nullptr ? floppy : "";
}

bool FloppyNamed() {
  return std::getenv("VELOMAR_FREEDOS_FLOPPY") != nullptr;
}

// The boot floppy's files of a run: CONFIG.SYS (BREAK, a larger environment for long
// variables), AUTOEXEC.BAT and ENDVM.COM. The power cut's tracer goes resident before the batch,
// and its log onto A: after it, so that C: holds only what the batch wrote.
std::vector<std::pair<std::string, std::string>> BootFiles(const DosRunOptions& options,
                                                           const FreeDosOptions& own) {
  const std::string config = std::string("SWITCHES=/N\r\nDOS=HIGH\r\nFILES=20\r\n") +
                             "BUFFERS=20\r\nBREAK=" + (options.breakOn ? "ON" : "OFF") +
                             "\r\nSHELL=A:\\COMMAND.COM /E:2048 /MSG /P\r\n";
  const bool cut = !own.powerCut.program.empty();
  const std::string tracer = cut ? "A:\\POWERCUT " + own.powerCut.program + " " +
                                       std::to_string(own.powerCut.atCall) + "\r\n"
                                 : "";
  const std::string autoexec =
      "@echo off\r\ncls\r\nset PATH=A:\\\r\n" + tracer + "C:\r\ncd \\\r\ncall C:\\RUN.BAT\r\n" +
      (options.exitAfterBatch ? "" : "A:\\COMMAND.COM\r\n") +
      (cut ? "A:\\POWERCUT /DUMP A:\\CALLS.TXT\r\n" : "") + "A:\\ENDVM\r\n";
  std::vector<std::pair<std::string, std::string>> files = {
      {"CONFIG.SYS", config},
      {"AUTOEXEC.BAT", autoexec},
      {"ENDVM.COM", ReadHostText(kPrograms + "ENDVM.COM")}};
  if (cut) files.emplace_back("POWERCUT.COM", ReadHostText(kPrograms + "POWERCUT.COM"));
  return files;
}

// Where a run's drives lie and where they come back to.
struct Drives {
  std::string work, drive, driveD;    // the folders of the session, C: and D: (or none)
  std::string diskC, diskD, floppyA;  // their images
  std::string driveDFiles;            // D:'s files while its image is made and run
};

Drives DrivesOf(const DosSession& session, const DosRunOptions& options) {
  Drives drives;
  drives.work = session.work();
  drives.drive = session.drive();
  drives.driveD = options.driveD.empty() ? "" : session.Path(options.driveD);
  drives.diskC = session.WorkPath("c.img");
  drives.diskD = session.WorkPath("d.img");
  drives.floppyA = session.WorkPath("a.img");
  drives.driveDFiles = session.WorkPath("d-files");
  return drives;
}

// C: and D:, the folder of D: taken out of C:'s while the images are made.
bool MakeHardDisks(const Drives& drives, const DosRunOptions& options, const FreeDosOptions& own,
                   std::string* error) {
  std::error_code ignored;
  fs::remove_all(drives.driveDFiles, ignored);
  if (!drives.driveD.empty()) {
    fs::create_directories(drives.driveD, ignored);
    fs::rename(drives.driveD, drives.driveDFiles, ignored);
  }
  bool made = true;
  if (own.sameDisk && !fs::exists(drives.diskC)) {
    ADD_FAILURE() << "no FreeDOS run of this session left a disk to boot again";
    made = false;
  }
  if (own.sameDisk)
    made =
        made && PutFileUnlessSame(PartitionDrive(drives.diskC), drives.drive + "/RUN.BAT", error);
  else
    made = made &&
           MakeHardDisk(drives.diskC, DriveCBytes(drives.drive), "DRIVE C", drives.drive, error);
  if (!drives.driveD.empty())
    made = made && MakeHardDisk(drives.diskD,
                                SpaceFor(drives.driveDFiles) +
                                    options.driveDFreeMegabytes * (1 << 20) + (64 << 10),
                                "DRIVE D", drives.driveDFiles, error);
  return made;
}

// The machine of a run, its images made; false with the reason when one could not be.
bool MakeMachine(const Drives& drives, const DosRunOptions& options, const FreeDosOptions& own,
                 FreeDosMachine* machine, std::string* error) {
  machine->work = drives.work;
  machine->floppyA = drives.floppyA;
  bool made = CopyBootDiskette(Floppy(), drives.floppyA, BootFiles(options, own), error);
  made = MakeHardDisks(drives, options, own, error) && made;
  machine->diskC = RawImage(drives.diskC);
  if (made && !own.badSectorFile.empty()) {
    const int64_t sector = SectorHolding(drives.diskC, drives.drive + "/" + own.badSectorFile,
                                         own.badSectorOffset, error);
    made = sector >= 0;
    machine->diskC = BadSectorImage(drives.diskC, sector, drives.work);
  }
  if (!drives.driveD.empty()) machine->diskD = drives.diskD;
  if (own.floppyB == DosFloppy::kEmptyDrive) {
    machine->driveB = FreeDosDriveB::kEmptyDrive;
  } else if (own.floppyB == DosFloppy::kWriteProtected) {
    machine->driveB = FreeDosDriveB::kDiskette;
    machine->disketteB = drives.work + "/b.img";
    made = made && MakeDiskette(machine->disketteB, own.floppyFolder, error);
  }
  return made;
}

// The key steps as the machine types them: the text in code page 437 (a text that has none
// never shows), the keys as sendkey names.
std::vector<GuestKeyStep> GuestSteps(const std::vector<DosKeyStep>& steps) {
  std::vector<GuestKeyStep> guest;
  for (const DosKeyStep& step : steps) {
    std::string text;
    if (!Utf8ToCp437(step.waitForText, text)) text.clear();
    guest.push_back({text, QemuKeys(step.keys)});
  }
  return guest;
}

ScreenDump Dump(const GuestScreen& screen) {
  ScreenDump dump;
  dump.reason = "qemu";
  dump.rows = screen.rows;
  dump.attrs = screen.attrs;
  dump.cursorRow = screen.cursorRow;
  dump.cursorColumn = screen.cursorColumn;
  return dump;
}

std::string ScreenText(const ScreenDump& screen) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += screen.TrimmedRow(row) + "\n";
  return text;
}

// Takes a power cut's mark into the run: the call's number and its AX.
bool ReadCutMark(const std::string& mark, DosRun* run) {
  if (mark.size() < 7 || mark.compare(0, 3, "CUT") != 0) return false;
  const auto byte = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(mark[at]));
  };
  char function[8];
  std::snprintf(function, sizeof function, "%04X", byte(3) | byte(4) << 8);
  run->cut = true;
  run->cutFunction = function;
  run->cutCall = static_cast<int>(byte(5) | byte(6) << 8);
  return true;
}

// What the machine's run says of the session's: the screens, how it ended, and notes on why not
// as it should.
DosRun RunOf(const FreeDosRun& machineRun, const DosRunOptions& options, const FreeDosOptions& own,
             std::string* notes) {
  DosRun run;
  run.started = machineRun.started;
  if (machineRun.screenRead) {
    run.screen = Dump(machineRun.screen);
    run.screenText = ScreenText(run.screen);
  }
  for (const GuestScreen& screen : machineRun.stepScreens) run.stepScreens.push_back(Dump(screen));
  run.endedInTime = EndedByEndvm(machineRun);
  if (!own.powerCut.program.empty() && ReadCutMark(machineRun.mark, &run))
    *notes += "the power was cut before call " + std::to_string(run.cutCall) + " (AX " +
              run.cutFunction + ")\n";
  else if (machineRun.stopped && !run.endedInTime)
    *notes += "the machine reset before ENDVM ran\n";
  run.exitStatus = run.endedInTime ? 0 : -1;
  if (run.stepScreens.size() < own.keySteps.size() && run.started)
    *notes += "no screen showed \"" + own.keySteps[run.stepScreens.size()].waitForText + "\"\n";
  if (!run.endedInTime && !machineRun.stopped && run.started)
    *notes += "(stopped after " + std::to_string(options.timeoutSeconds) + " seconds)\n";
  return run;
}

// What DOS left on the drives goes back into their folders (D:'s own files, when it never ran),
// with the disk check and the tracer's log of a run that went to its end.
void TakeBack(const Drives& drives, const FreeDosOptions& own, DosRun* run, std::string* error) {
  if (run->started && !ExtractDrive(PartitionDrive(drives.diskC), drives.drive, error))
    ADD_FAILURE() << *error;
  if (run->started && own.checkDisk)
    run->diskCheck = CheckFatDrive(drives.diskC, kPartitionStartSector, drives.work);
  if (run->endedInTime && !own.powerCut.program.empty()) {
    const std::string log = drives.work + "/calls.txt";
    if (TakeFile(drives.floppyA, "CALLS.TXT", log, error)) run->calls = ReadTrace(log);
  }
  if (drives.driveD.empty()) return;
  std::error_code ignored;
  if (!run->started)
    fs::rename(drives.driveDFiles, drives.driveD, ignored);
  else if (!ExtractDrive(PartitionDrive(drives.diskD), drives.driveD, error))
    ADD_FAILURE() << *error;
}

class FreeDos : public DosBackend {
 public:
  std::string Missing() const override {
    if (!FloppyNamed())
      return "the FreeDOS boot floppy (VELOMAR_FREEDOS_FLOPPY, which .ci/run sets)";
    if (!fs::is_regular_file(Floppy())) return "the FreeDOS boot floppy " + Floppy();
    if (HostProgram("qemu-system-i386").empty())
      return "qemu-system-i386 (Debian package qemu-system-x86)";
    for (const char* tool : {"mcopy", "mdir"})
      if (HostProgram(tool).empty()) return std::string(tool) + " (Debian package mtools)";
    if (HostProgram("mkfs.fat").empty()) return "mkfs.fat (Debian package dosfstools)";
    if (!fs::exists(kPrograms + "ENDVM.COM")) return kPrograms + "ENDVM.COM";
    return "";
  }
  bool LackFailsTests() const override { return FloppyNamed(); }
  std::string Shell() const override { return "A:\\COMMAND.COM"; }
  bool KeepsFileDates() const override { return true; }
  bool ShowsDisplay(const std::string& display) const override { return display == "svga_s3"; }
  std::string Refusal(const DosRunOptions& options) const override {
    const auto& own = std::get<FreeDosOptions>(options.emulator);
    if (!ShowsDisplay(options.display)) return "QEMU has no " + options.display + " display";
    if (own.sameDisk && !options.driveD.empty())
      return "drive D: is made anew for every run: it cannot go with sameDisk";
    if (!own.powerCut.program.empty() && !fs::exists(kPrograms + "POWERCUT.COM"))
      return kPrograms + "POWERCUT.COM is missing";
    if (own.checkDisk && HostProgram("fsck.fat").empty())
      return "fsck.fat (Debian package dosfstools) is missing";
    return "";
  }
  std::string SetVariableLine(const DosSession& session, const std::string& name,
                              const std::string& value) const override {
    session.CopyProgram("ENVSET.COM");
    session.Write(name + ".ENV", name + "=" + value + "\r\n");
    return "C:\\ENVSET C:\\" + name + ".ENV";
  }
  std::string BatchStart(const DosSession&, const DosRunOptions&) const override { return ""; }
  DosRun Run(const DosSession& session, const DosRunOptions& options) const override {
    const std::string missing = Missing();
    if (!missing.empty()) {
      DosRun run;
      run.log = missing + " is missing";
      return run;
    }
    const auto& own = std::get<FreeDosOptions>(options.emulator);
    const Drives drives = DrivesOf(session, options);
    FreeDosMachine machine;
    std::string error, notes;
    FreeDosRun machineRun;
    if (MakeMachine(drives, options, own, &machine, &error))
      machineRun = RunFreeDos(machine, GuestSteps(own.keySteps), options.timeoutSeconds);
    DosRun run = RunOf(machineRun, options, own, &notes);
    TakeBack(drives, own, &run, &error);
    run.log = machineRun.log + error + notes +
              (run.screenText.empty() ? "" : "the last screen:\n" + run.screen.Picture());
    return run;
  }
};

}  // namespace

const DosBackend& FreeDosBackend() {
  static const FreeDos backend;
  return backend;
}
