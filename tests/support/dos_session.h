// Real MS-DOS programs run for tests under an emulator: DOSBox (0.74, headless), DOSBox-X in
// WebAssembly under Node, or FreeDOS in QEMU (support/dos_emulator.h). A temporary folder is
// drive C:, a batch file is run in it, and what DOS did to the drive is in the folder afterwards;
// the DOS test programs and readers for what they leave are in support/dos_program_files.h, the
// options of a run in support/dos_run.h.
//
// Under DOSBox-X (tests/web/run_dos_session.js) the drive's files go into the emulator and come
// back out when the batch has ended (files only: a folder without files does not go in). What
// differs there: its CLS now and then stops the emulator, so batches leave it out; its shell drops
// the keys that a program started from its prompt leaves in the keyboard buffer, so the runner
// types the EXIT that ends a session without exitAfterBatch; its shell does not offer to end a
// batch on Ctrl-Break.
//
// Under FreeDOS, a real DOS kernel with FreeCom as its COMMAND.COM, booted in QEMU from a copy of
// the floppy that VELOMAR_FREEDOS_FLOPPY names (support/freedos_backend.cpp, the machine in
// tools/dos_machine), the drive folder becomes a hard disk image and comes back from it after the
// run, with what DOS did to it (deletions, empty folders and file dates included). A run there
// takes one to a few seconds. What differs there: programs are started through FreeCom
// (DosShell: A:\COMMAND.COM, which names them with their folder in the trace, "4B
// C:\INSTALL\VL2208SL.EXE"); it reads a batch line of at most 255 characters and cuts the blanks
// at the end of a SET (SetVariableLine); BREAK, drive B: and the display are options, not batch
// lines or settings. A Ctrl-Break at a chosen screen, with BREAK ON, and a probe program's output:
//
//   DosSession dos;
//   dos.CopyProgram("MEMPROBE.COM");                      // any program of tests/dos/programs
//   FreeDosOptions freeDos;
//   freeDos.floppyB = DosFloppy::kEmptyDrive;             // or kWriteProtected with floppyFolder
//   freeDos.keySteps = {{"Press any key to begin", "{Ctrl-Break}"},   // or "{Ctrl-C}"
//                       {"Type \"AGREE\"", "agree{Enter}"}};
//   DosRunOptions options{freeDos};
//   options.breakOn = true;                               // BREAK=ON in CONFIG.SYS
//   const DosRun run = dos.Run({"VL2208SL", RecordErrorlevel("EL.TXT"), "MEMPROBE OUT.TXT"},
//                              options);
//   ASSERT_TRUE(run.endedInTime) << run.log;             // the log ends with the last screen
//   EXPECT_FALSE(run.screen.Contains("^C")) << run.screen.Picture();
//   EXPECT_FALSE(run.stepScreens[1].Contains("^C"));  // each screen as its step's text showed
//   // dos.Read("OUT.TXT"): what the probe wrote
//
// A scenario under DOSBox-X with an older processor and a Ctrl-Break at a chosen screen:
//
//   DosBoxXOptions dosBoxX;
//   dosBoxX.settings = "[cpu]\ncore=normal\ncputype=286";   // or 8086
//   dosBoxX.keySteps = {{"Press any key to begin", "{Ctrl-Break}"}};
//   const DosRun run = dos.Run({"break on", "VL2208SL", RecordErrorlevel("EL.TXT")}, {dosBoxX});
//   // then ReadErrorlevel(dos.Path("EL.TXT")), dos.Read(...), run.screenText
//
//   DosSession dos;
//   dos.CopyProgram("KEYFEED.COM");
//   dos.WriteKeyScript("KEYS.BIN", "AGREE{Enter}{F10}");
//   const DosRun run = dos.Run({"KEYFEED KEYS.BIN", "VL2208SL", RecordErrorlevel("EL.TXT"),
//                               "KEYFEED /DUMP TRACE.TXT"});   // DOSBox
//   ASSERT_TRUE(run.endedInTime) << run.log;
//   EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/dos_emulator.h"
#include "support/dos_keys.h"
#include "support/dos_program_files.h"
#include "support/dos_run.h"
#include "support/host_files.h"

// A fresh temporary folder mounted as C: for the runs of one test; removed with the session.
// The emulators' configuration, logs, images and home folder are kept beside the drive folder,
// in the session's work folder, not in it, so that the drive holds only what the test and the DOS
// programs put there.
class DosSession {
 public:
  DosSession();
  ~DosSession();
  DosSession(const DosSession&) = delete;
  DosSession& operator=(const DosSession&) = delete;

  // The host folder of drive C:.
  const std::string& drive() const { return drive_; }
  // Host path of a path relative to C:\ ("SUB/FILE.TXT"). DOS programs create names in upper
  // case: a name that is not there as written is looked up without regard to case.
  std::string Path(const std::string& relative) const;
  // Writes the file, making the folders on its way that are not there yet.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;  // empty when missing
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;

  // Copies a DOS test program (KEYFEED.COM, STANDIN.COM, ...) into C:\, under its own name or
  // as the given one ("VL.EXE").
  void CopyProgram(const std::string& program, const std::string& as = "") const;
  // A batch line that sets the variable in the command interpreter's environment, blanks kept:
  // "set NAME=value", or under FreeDOS, whose FreeCom takes no line longer than 255 characters
  // and cuts the blanks at a value's end, "C:\ENVSET C:\NAME.ENV" (ENVSET.COM copied into C:\,
  // the entry written into that file).
  std::string SetVariableLine(DosEmulator emulator, const std::string& name,
                              const std::string& value) const;
  // Writes a key script for KEYFEED (see ParseKeys).
  void WriteKeyScript(const std::string& relative, const std::string& description) const;
  void WriteKeyScript(const std::string& relative, const std::vector<uint16_t>& keys) const;

  // Writes C:\RUN.BAT ("@echo off", then the lines, which may hold several lines of their own
  // as RecordErrorlevel gives; all with CR LF) and runs it under the options' emulator:
  //   DOSBox: dosbox -c "mount c <drive>" -c c: -c "call RUN.BAT" [-c exit], headless (SDL
  //     dummy drivers), cycles=max, no sound, 16 MB.
  //   DOSBox-X: the same batch, which may name host paths inside the drive folder (for mount);
  //     without exitAfterBatch a command interpreter reads the keyboard after it until EXIT.
  //   FreeDOS: the drive folder becomes a hard disk image, RUN.BAT is called from the boot
  //     floppy's AUTOEXEC.BAT, and after the run the folder holds what the disk holds.
  // Options that cannot go together under that emulator fail the test, and nothing runs.
  DosRun Run(const std::vector<std::string>& batchLines, const DosRunOptions& options = {});

  // The session's own folder beside the drive, for what the emulators make (names relative to
  // it: "dosbox.conf").
  const std::string& work() const { return root_.path(); }
  std::string WorkPath(const std::string& relative) const { return root_.Path(relative); }

 private:
  TempFolder root_;
  std::string drive_;  // root_ + "/c"
};
