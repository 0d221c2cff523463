// What a run of a DOS session (support/dos_session.h) is told and what it gives back. The options
// that every emulator takes stand in DosRunOptions; those of one emulator alone in that
// emulator's own options, which DosRunOptions::emulator holds and which also choose the emulator:
// a setting that an emulator does not have cannot be given to it.
//
//   FreeDosOptions freeDos;                 // FreeDOS in QEMU
//   freeDos.floppyB = DosFloppy::kEmptyDrive;
//   freeDos.keySteps = {{"Press any key to begin", "{Ctrl-Break}"}};
//   DosRunOptions options{freeDos};
//   options.breakOn = true;
//
//   DosRunOptions options{DosEmulatorOptions(emulator)};   // any emulator with its defaults
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dos_machine/fat_check.h"
#include "support/dos_emulator.h"
#include "support/dos_program_files.h"
#include "support/screen_dump.h"

// A key step of a DOSBox-X or FreeDOS run: once a row of the text screen holds the text, the keys
// are typed as the emulator's own key events, in the notation of support/dos_keys.h ({Ctrl-Break}
// and {Pause} among them, not {0xHHHH} or {BreakAtCreate:n}); {Ctrl-C} is Ctrl with C. Under
// DOSBox-X the screen is read from screenshots with glyphs learnt from a SCRDUMP of a chart, so
// only characters from 32 to 126 are sure to be read, and an empty text matches at once; under
// FreeDOS it is read from video memory, an empty text never matches, and the keys go through QEMU's
// keyboard controller (QMP sendkey), so they reach the BIOS's int 9h as a person's would.
struct DosKeyStep {
  std::string waitForText;
  std::string keys;
};

// DOSBox 0.74.
struct DosBoxOptions {
  // Lines added to the configuration, section headers among them ("[cpu]\ncputype=286").
  std::string settings;
};

// DOSBox-X in WebAssembly.
struct DosBoxXOptions {
  std::string settings;  // as DOSBox's
  // Keys typed once the screen shows a text, in order (KEYFEED types the others in every
  // emulator).
  std::vector<DosKeyStep> keySteps;
};

// Drive B: under FreeDOS. With none, the BIOS reports one floppy drive, and DOS takes B: for
// the same drive as A: (it then asks for the diskette of drive B:).
enum class DosFloppy {
  kNone,
  kEmptyDrive,      // a 2.88 MB drive without a diskette: DOS's reads fail (a critical error)
  kWriteProtected,  // a 2.88 MB diskette, write-protected, with the files of floppyFolder
};

// FreeDOS: a power cut at a chosen DOS call of one program. AUTOEXEC.BAT loads POWERCUT.COM
// (tests/dos/programs) from the boot floppy before the batch: it counts the int 21h calls from
// the first start of the program on, the program's own and those of what it starts, up to its
// exit, and before call atCall it stops the machine at once, without a flush of DOS's buffers,
// so that the disk image holds just what FreeDOS had written when the power went. A run that
// is not cut leaves the log of every counted call (DosRun::calls); the cut run of the same
// batch meets the same calls in the same order, so a call picked from that log is the call cut.
//
//   freeDos.powerCut = {"VL2208SL.EXE", 0};            // count and log only
//   const DosRun first = dos.Run(batch, {freeDos});   // in a session of its own
//   freeDos.powerCut.atCall = n;                       // call n of first.calls.calls[n - 1]
//   dos.Run(batch, {freeDos});                         // run.cut; the folder holds the cut disk
//   freeDos.powerCut = {};
//   freeDos.sameDisk = true;                           // boot the cut disk again
//   freeDos.checkDisk = true;
//   const DosRun second = dos.Run(batch, {freeDos});  // second.diskCheck: fsck.fat -n
struct DosPowerCut {
  std::string program;  // the file name whose start begins the count; empty: no power cut
  int atCall = 0;       // the machine stops before this call (1: the program's first); 0: never
};

// FreeDOS in QEMU.
struct FreeDosOptions {
  std::vector<DosKeyStep> keySteps;  // as DOSBox-X's
  // Drive B:, and the host folder whose files a write-protected diskette holds (none: a blank
  // one).
  DosFloppy floppyB = DosFloppy::kNone;
  std::string floppyFolder;
  DosPowerCut powerCut;  // above
  // C: is the disk image that the session's last FreeDOS run left, as that run left it (a power
  // cut's half-written files and lost clusters too), not one made anew from the drive folder; of
  // the folder only RUN.BAT goes onto it, and only when it differs.
  bool sameDisk = false;
  // fsck.fat -n of C: after the run (DosRun::diskCheck).
  bool checkDisk = false;
  // The sector of C: that holds this byte of a file of the drive folder ("INSTALL/VL2208SL.EXE",
  // offset) fails every read, as a bad sector does (QEMU's blkdebug reports an I/O error):
  // FreeDOS retries, then asks its critical-error handler, offering Fail, Retry and Ignore.
  std::string badSectorFile;
  int64_t badSectorOffset = 0;
};

// The emulator and its own options, in the order of DosEmulator.
using DosEmulatorChoice = std::variant<DosBoxOptions, DosBoxXOptions, FreeDosOptions>;
// The emulator's own options as they start.
DosEmulatorChoice DosEmulatorOptions(DosEmulator emulator);

struct DosRunOptions {
  DosRunOptions() = default;
  // The emulator's options with the common ones as they start ({freeDos} where a run's options
  // are asked for).
  DosRunOptions(DosEmulatorChoice emulator) : emulator(std::move(emulator)) {}

  DosEmulatorChoice emulator = DosBoxOptions{};
  int timeoutSeconds = 60;  // the emulator is killed after this; a guard against a hang, not a goal
  // Adds "-c exit" after the batch; without it the command interpreter goes on reading the
  // keyboard, and only a typed EXIT (for example by the VL stand-in) ends DOSBox. Under FreeDOS
  // a second FreeCom reads the keyboard after the batch, and its EXIT ends the session.
  bool exitAfterBatch = true;
  // The display, as DOSBox names its machines: "svga_s3" (a VGA), or "hercules" for a monochrome
  // display (mode 7, video memory at B000h), "cga", "ega". QEMU has a VGA only
  // (DosDisplayAvailable).
  std::string display = "svga_s3";
  // BREAK ON from the start: under FreeDOS BREAK=ON in CONFIG.SYS, in DOSBox and DOSBox-X "break
  // on" before the batch. Without it BREAK is OFF, as DOS starts.
  bool breakOn = false;
  // A drive D: holding the files of this folder of C: ("SPACE"), with about this much free space
  // beside them. DOSBox and DOSBox-X mount the folder (-freesize); FreeDOS gets a second hard disk
  // of that size with a copy of the folder's files, which are not on C: then, and which come back
  // into the folder after the run.
  std::string driveD;
  int driveDFreeMegabytes = 1;
};
DosEmulator EmulatorOf(const DosRunOptions& options);

struct DosRun {
  bool started = false;      // the emulator could be started
  bool endedInTime = false;  // it ended by itself before the limit (FreeDOS: ENDVM ran)
  int exitStatus = -1;       // its exit status when it ended by itself
  // What it wrote to standard output and error; under FreeDOS QEMU's, then the last screen
  // in UTF-8.
  std::string log;
  // DOSBox-X with key steps (or without exitAfterBatch), and FreeDOS always: the last text
  // screen, 25 lines, trailing blanks cut (under FreeDOS also when the time limit ended the run:
  // where it hung).
  std::string screenText;
  // FreeDOS: that screen with its attributes and cursor, and the screen as it was when each key
  // step's text showed, before its keys were typed (one for each step reached).
  ScreenDump screen;
  std::vector<ScreenDump> stepScreens;
  // FreeDOS with a power cut (FreeDosOptions::powerCut): whether the machine stopped at it, the
  // number of the call it came before and that call's AX in hex ("3C00"); from a run that was
  // not cut, the log of the program's calls (calls.calls[i] is call i + 1, calls.counted all of
  // them, also those that did not fit into the log; see ReadTrace).
  bool cut = false;
  int cutCall = 0;
  std::string cutFunction;
  DosTrace calls;
  DosDiskCheck diskCheck;  // FreeDOS with checkDisk
};
