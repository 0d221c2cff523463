// Real MS-DOS programs run under DOSBox (0.74, headless) for tests: a temporary folder mounted
// as drive C:, a batch file run in it, and readers for what the DOS test programs
// (tests/dos/programs, built into VELOMAR_BINARY_DIR "/tests/dos") leave behind. The same
// session also runs under DOSBox-X compiled to WebAssembly, in Node (tests/web/run_dos_session.js):
// the drive's files go into the emulator and come back out when the batch has ended (files
// only: a folder without files does not go in). What differs there: its CLS now and then stops
// the emulator, so batches leave it out; its shell drops the keys that a program started from
// its prompt leaves in the keyboard buffer, so the runner types the EXIT that ends a session
// without exitAfterBatch; its shell does not offer to end a batch on Ctrl-Break.
//
// The same session runs under FreeDOS too, a real DOS kernel with FreeCom as its COMMAND.COM,
// booted in QEMU from a copy of the floppy that VELOMAR_FREEDOS_FLOPPY names
// (support/freedos_qemu.h): the drive folder becomes a hard disk image and comes back from it
// after the run, with what DOS did to it (deletions, empty folders and file dates included). A
// run there takes one to a few seconds. What differs there: programs are started through FreeCom
// (DosShell: A:\COMMAND.COM, which names them with their folder in the trace, "4B
// C:\INSTALL\VL2208SL.EXE"); it reads a batch line of at most 255 characters and cuts the blanks
// at the end of a SET (SetVariableLine); BREAK, drive B: and the display are options, not batch
// lines or settings. A Ctrl-Break at a chosen screen, with BREAK ON, and a probe program's output:
//
//   DosBoxSession dos;
//   dos.CopyProgram("MEMPROBE.COM");                      // any program of tests/dos/programs
//   DosBoxOptions options;
//   options.emulator = DosEmulator::kFreeDos;
//   options.breakOn = true;                               // BREAK=ON in CONFIG.SYS
//   options.floppyB = DosFloppy::kEmptyDrive;             // or kWriteProtected with floppyFolder
//   options.keySteps = {{"Press any key to begin", "{Ctrl-Break}"},   // or "{Ctrl-C}"
//                       {"Type \"AGREE\"", "agree{Enter}"}};
//   const DosBoxRun run = dos.Run({"VL2208SL", RecordErrorlevel("EL.TXT"), "MEMPROBE OUT.TXT"},
//                                 options);
//   ASSERT_TRUE(run.endedInTime) << run.log;             // the log ends with the last screen
//   EXPECT_FALSE(run.screen.Contains("^C")) << run.screen.Picture();
//   EXPECT_FALSE(run.stepScreens[1].Contains("^C"));  // each screen as its step's text showed
//   // dos.Read("OUT.TXT"): what the probe wrote
//
// A scenario under DOSBox-X with an older processor and a Ctrl-Break at a chosen screen:
//
//   DosBoxOptions options;
//   options.emulator = DosEmulator::kDosBoxXWasm;
//   options.settings = "[cpu]\ncore=normal\ncputype=286";   // or 8086
//   options.keySteps = {{"Press any key to begin", "{Ctrl-Break}"}};
//   const DosBoxRun run = dos.Run({"break on", "VL2208SL", RecordErrorlevel("EL.TXT")}, options);
//   // then ReadErrorlevel(dos.Path("EL.TXT")), dos.Read(...), run.screenText
//
//   DosBoxSession dos;
//   dos.CopyProgram("KEYFEED.COM");
//   dos.WriteKeyScript("KEYS.BIN", "AGREE{Enter}{F10}");
//   const DosBoxRun run = dos.Run({"KEYFEED KEYS.BIN", "VL2208SL", RecordErrorlevel("EL.TXT"),
//                                  "KEYFEED /DUMP TRACE.TXT"});
//   ASSERT_TRUE(run.endedInTime) << run.log;
//   EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
//
// The programs:
//   KEYFEED keys.bin    stays resident, types the script's keys when the program waits for one
//                       (a blocking read or an idle call, int 2Fh 1680h, with an empty
//                       keyboard buffer, or polls of an empty buffer going on for 3 ticks; a
//                       flush never gets a key) and traces DOS
//                       calls of every program: int 21h 0Dh 25h 3Ch 3Dh 3Eh 41h 56h 5Bh 5701h
//                       68h 4B00h 4Ch.
//   KEYFEED /DUMP file  writes the trace, one CR LF line a call (at most 8,192 bytes of them;
//                       once one does not fit, it and every later call are only counted):
//                         1B                  the Ctrl-Break that {BreakAtCreate:n} asked for
//                         25 vv -> r          set interrupt vector vv (hex)
//                         3C NAME aa -> r     create, aa the attribute (hex)
//                         5B NAME aa -> r     create new
//                         3D NAME aa -> r     open, aa the access byte (hex)
//                         3E h -> r           close handle h
//                         68 h -> r           commit the file of handle h
//                         0D  -> r            disk reset
//                         57 h dddd tttt -> r set the date and time of handle h (5701h),
//                                             packed, in hex
//                         41 NAME -> r        delete
//                         56 OLD NEW -> r     rename
//                         4B PROGRAM tail     exec (tail without leading blanks; no blank when
//                                             it is empty)
//                         4C code             exit, before it happens
//                       r is the handle of a create or open, 0 for other calls that succeeded,
//                       E and the DOS error code when CF was set (E2: file not found). Names as
//                       the program passed them, numbers decimal. Then "KEYS LEFT n" (keys not
//                       yet typed) and "DROPPED n".
//   STANDIN             copied as VL.EXE or PKZIP.EXE: appends "NAME tail" to C:\RAN.LOG; as
//                       "VL EXPORT file" writes file holding "exported", as "PKZIP file ..."
//                       writes file holding "zip", as "VL" alone types EXIT and Enter into the
//                       keyboard buffer (the command interpreter then ends DOSBox).
//   SCRDUMP file        4,000 bytes of the text screen, then cursor row and column.
//   MEMHOLD n           stays resident holding all of its block (the largest free one) but n KB.
//   ENVSET file         sets the variable of the file's first line, "NAME=value", in the
//                       environment of the shell that started it, blanks kept (SetVariableLine).
//   ENDVM               (FreeDOS: on the boot floppy, run after the batch) flushes DOS's buffers
//                       and resets the machine, which ends the run.
//   POWERCUT            (FreeDOS: on the boot floppy, loaded before the batch for a power cut,
//                       DosPowerCut below) counts and logs one program's DOS calls and resets the
//                       machine, without a flush, before the chosen one.
//
// Under DOSBox the shell's own program starts go through int 21h 4B00h too (so they are traced,
// with the name as the shell found it, e.g. "4B KEYPROBE.COM 7 KEYS.TXT"), and its keyboard
// reads go through int 16h (so keys left in the script reach the shell's prompt).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/screen_dump.h"

// True when a dosbox program is on PATH.
bool DosBoxAvailable();

enum class DosEmulator {
  kDosBox,       // the dosbox program, 0.74
  kDosBoxXWasm,  // DOSBox-X in WebAssembly under Node (npm "emulators", installed in web/)
  kFreeDos,      // the FreeDOS kernel and FreeCom under QEMU (VELOMAR_FREEDOS_FLOPPY)
};
const char* DosEmulatorName(DosEmulator emulator);  // "DOSBox", "DOSBoxX", "FreeDOS"
// The emulator by that name in failure messages, and as the name of a parameterised test's case.
inline void PrintTo(DosEmulator emulator, std::ostream* out) {
  *out << DosEmulatorName(emulator);
}
struct DosEmulatorTestName {
  std::string operator()(const ::testing::TestParamInfo<DosEmulator>& info) const {
    return DosEmulatorName(info.param);
  }
};
// True when the emulator can be run here (dosbox on PATH; node on PATH and web/node_modules;
// the FreeDOS floppy that VELOMAR_FREEDOS_FLOPPY names, qemu-system-i386, mtools, mkfs.fat).
bool DosEmulatorAvailable(DosEmulator emulator);

// The command interpreter that the emulator's DOS starts programs through (its COMSPEC):
// "Z:\COMMAND.COM" in DOSBox and DOSBox-X, "A:\COMMAND.COM" (FreeCom, on the boot floppy)
// under FreeDOS.
std::string DosShell(DosEmulator emulator);
// What a DOS test lacks here: the emulator, or the first of the files (the MS-DOS build, say)
// that is not there; empty when nothing is missing. *required tells whether the lack fails the
// test: where the test script asks for every DOS test (VELOMAR_REQUIRE_DOSBOX), and for what
// FreeDOS needs besides its floppy wherever VELOMAR_FREEDOS_FLOPPY is set. Without that variable
// the FreeDOS tests skip in every case: the floppy is not part of the checkout.
std::string MissingForDosTest(DosEmulator emulator, std::initializer_list<std::string> files,
                              bool* required);
// Skips the test unless the emulator runs here and the files named are there; where the lack is
// required (above) it fails instead, so that no test drops out of a full run unnoticed.
#define SKIP_UNLESS_EMULATOR(emulator, ...)                             \
  do {                                                                  \
    bool required_for_dos_ = false;                                     \
    const std::string missing_for_dos_ =                                \
        MissingForDosTest(emulator, {__VA_ARGS__}, &required_for_dos_); \
    if (missing_for_dos_.empty()) break;                                \
    if (required_for_dos_) FAIL() << missing_for_dos_ << " is missing"; \
    GTEST_SKIP() << missing_for_dos_ << " is missing";                  \
  } while (false)

// A key step of a DOSBox-X or FreeDOS run: once a row of the text screen holds the text, the keys
// are typed as the emulator's own key events, in ParseKeys's notation and also {Pause} and
// {Ctrl-Break} (Ctrl with Pause: the BIOS puts key 0000h in its buffer and calls int 1Bh);
// {Ctrl-C} is Ctrl with C. Under DOSBox-X the screen is read from screenshots with glyphs learnt
// from a SCRDUMP of a chart, so only characters from 32 to 126 are sure to be read; under FreeDOS
// it is read from video memory, and the keys go through QEMU's keyboard controller (QMP sendkey),
// so they reach the BIOS's int 9h as a person's would. An empty text matches at once.
struct DosKeyStep {
  std::string waitForText;
  std::string keys;
};

// Drive B: under FreeDOS. With none, the BIOS reports one floppy drive, and DOS takes B: for
// the same drive as A: (it then asks for the diskette of drive B:).
enum class DosFloppy {
  kNone,
  kEmptyDrive,      // a 2.88 MB drive without a diskette: DOS's reads fail (a critical error)
  kWriteProtected,  // a 2.88 MB diskette, write-protected, with the files of floppyFolder
};

// One call of a KEYFEED trace: "3D C:\VL.EXE 40 -> 5" is function "3D", arguments
// "C:\VL.EXE 40", result "5".
struct DosCall {
  std::string function;
  std::string arguments;
  std::string result;  // empty for 4B and 4C, which have none
  std::string line;    // the whole line
};

struct DosTrace {
  bool complete = false;  // the file was there and ended with both count lines
  std::vector<DosCall> calls;
  int keysLeft = -1;
  int dropped = -1;
  int counted = -1;  // POWERCUT's log: the calls counted ("CALLS n"), logged or dropped
  // The lines of every call, for failure messages.
  std::string Text() const;
};

// FreeDOS: a power cut at a chosen DOS call of one program. AUTOEXEC.BAT loads POWERCUT.COM
// (tests/dos/programs) from the boot floppy before the batch: it counts the int 21h calls from
// the first start of the program on, the program's own and those of what it starts, up to its
// exit, and before call atCall it stops the machine at once, without a flush of DOS's buffers,
// so that the disk image holds just what FreeDOS had written when the power went. A run that
// is not cut leaves the log of every counted call (DosBoxRun::calls); the cut run of the same
// batch meets the same calls in the same order, so a call picked from that log is the call cut.
//
//   options.powerCut = {"VL2208SL.EXE", 0};      // count and log only
//   const DosBoxRun first = dos.Run(batch, options);  // in a session of its own
//   options.powerCut.atCall = n;                 // call n of first.calls.calls[n - 1]
//   dos.Run(batch, options);                     // run.cut; the folder holds the cut disk
//   options.powerCut = {};
//   options.sameDisk = true;                     // boot the cut disk again
//   options.checkDisk = true;
//   const DosBoxRun second = dos.Run(batch, options);  // second.diskCheck: fsck.fat -n
struct DosPowerCut {
  std::string program;  // the file name whose start begins the count; empty: no power cut
  int atCall = 0;       // the machine stops before this call (1: the program's first); 0: never
};

// What fsck.fat -n (Debian dosfstools) found on drive C: after a FreeDOS run.
struct DosDiskCheck {
  bool ran = false;
  int exitCode = -1;                       // 0: nothing found
  int clusterBytes = 0;                    // the drive's cluster size
  int lostClusters = 0;                    // clusters in use that no file or folder holds
  std::vector<std::string> otherFindings;  // cross-links, bad chains, wrong sizes, ...
  std::string report;                      // all that it said
};

struct DosBoxOptions {
  DosEmulator emulator = DosEmulator::kDosBox;
  int timeoutSeconds = 60;  // the emulator is killed after this; a guard against a hang, not a goal
  // Adds "-c exit" after the batch; without it the command interpreter goes on reading the
  // keyboard, and only a typed EXIT (for example by the VL stand-in) ends DOSBox. Under FreeDOS
  // a second FreeCom reads the keyboard after the batch, and its EXIT ends the session.
  bool exitAfterBatch = true;
  // DOSBox's machine: "svga_s3" (a VGA), or "hercules" for a monochrome display (mode 7, video
  // memory at B000h), "cga", "ega". QEMU has a VGA only (DosMachineAvailable).
  std::string machine = "svga_s3";
  // DOSBox and DOSBox-X: lines added to the configuration, section headers among them
  // ("[cpu]\ncputype=286").
  std::string settings;
  // DOSBox-X and FreeDOS: keys typed once the screen shows a text, in order (KEYFEED types the
  // others in every emulator).
  std::vector<DosKeyStep> keySteps;
  // BREAK ON from the start: under FreeDOS BREAK=ON in CONFIG.SYS, in DOSBox and DOSBox-X "break
  // on" before the batch. Without it BREAK is OFF, as DOS starts.
  bool breakOn = false;
  // A drive D: holding the files of this folder of C: ("SPACE"), with about this much free space
  // beside them. DOSBox and DOSBox-X mount the folder (-freesize); FreeDOS gets a second hard disk
  // of that size with a copy of the folder's files, which are not on C: then, and which come back
  // into the folder after the run.
  std::string driveD;
  int driveDFreeMegabytes = 1;
  // FreeDOS only: drive B:, and the host folder whose files a write-protected diskette holds
  // (none: a blank one).
  DosFloppy floppyB = DosFloppy::kNone;
  std::string floppyFolder;
  // FreeDOS only: the power cut above.
  DosPowerCut powerCut;
  // FreeDOS only: C: is the disk image that the session's last FreeDOS run left, as that run
  // left it (a power cut's half-written files and lost clusters too), not one made anew from the
  // drive folder; of the folder only RUN.BAT goes onto it, and only when it differs.
  bool sameDisk = false;
  // FreeDOS only: fsck.fat -n of C: after the run (DosBoxRun::diskCheck).
  bool checkDisk = false;
  // FreeDOS only: the sector of C: that holds this byte of a file of the drive folder
  // ("INSTALL/VL2208SL.EXE", offset) fails every read, as a bad sector does (QEMU's blkdebug
  // reports an I/O error): FreeDOS retries, then asks its critical-error handler, which offers
  // no Fail for a disk error.
  std::string badSectorFile;
  int64_t badSectorOffset = 0;
};

// True when the drive folder comes back from a run with the dates DOS gave its files (FreeDOS;
// DOSBox 0.74 accepts a new date but keeps the host file's own).
bool DosKeepsFileDates(DosEmulator emulator);
// A host file's modification time as DOS packs it, date then time in hex as the trace writes
// them ("1CDA A000": 26 June 1994, 20:00), in local time as mtools sets it; empty when missing.
std::string DosStampOf(const std::string& hostPath);

// True when the emulator can show the display of that machine name (DosBoxOptions::machine):
// DOSBox and DOSBox-X every one, QEMU only "svga_s3".
bool DosMachineAvailable(DosEmulator emulator, const std::string& machine);

struct DosBoxRun {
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
  // FreeDOS with a power cut (DosBoxOptions::powerCut): whether the machine stopped at it, the
  // number of the call it came before and that call's AX in hex ("3C00"); from a run that was
  // not cut, the log of the program's calls (calls.calls[i] is call i + 1, calls.counted all of
  // them, also those that did not fit into the log; see ReadTrace).
  bool cut = false;
  int cutCall = 0;
  std::string cutFunction;
  DosTrace calls;
  DosDiskCheck diskCheck;  // FreeDOS with checkDisk
};

// A fresh temporary folder mounted as C: for the runs of one test; removed with the session.
// DOSBox's configuration, log and home folder are kept beside the drive folder, not in it, so
// that the drive holds only what the test and the DOS programs put there.
class DosBoxSession {
 public:
  DosBoxSession();
  ~DosBoxSession();
  DosBoxSession(const DosBoxSession&) = delete;
  DosBoxSession& operator=(const DosBoxSession&) = delete;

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
  // as RecordErrorlevel gives; all with CR LF) and runs it: dosbox -c "mount c <drive>" -c c:
  // -c "call RUN.BAT" [-c exit], headless (SDL dummy drivers), cycles=max, no sound, 16 MB.
  // Under DOSBox-X the batch may name host paths inside the drive folder (for mount), and
  // without exitAfterBatch a command interpreter reads the keyboard after it until EXIT.
  // Under FreeDOS the drive folder becomes a hard disk image, RUN.BAT is called from the boot
  // floppy's AUTOEXEC.BAT, and after the run the folder holds what the disk holds (see
  // support/freedos_qemu.h).
  DosBoxRun Run(const std::vector<std::string>& batchLines, const DosBoxOptions& options = {});

 private:
  TempFolder root_;
  std::string drive_;  // root_ + "/c"
};

// Batch lines that write the current ERRORLEVEL as a decimal number into the DOS file. Each
// call uses labels of its own, so a batch may record it more than once.
std::string RecordErrorlevel(const std::string& dosFile);
// The number such lines wrote into the host file; -1 when it is missing or not a number.
int ReadErrorlevel(const std::string& hostPath);

// PC key words (character in the low byte, US keyboard scan code in the high byte) from a
// readable description: plain printable ASCII characters as typed, and names in braces, any
// case: {Enter} {Esc} {Tab} {Backspace} {Space} {F1}..{F10} {Up} {Down} {Left} {Right} {Home}
// {End} {PgUp} {PgDn} {Ins} {Del}, {Ctrl-A}..{Ctrl-Z}, and {0xHHHH} for any word. "{{" is a
// literal "{". {BreakAtCreate:n} (n 1-255) is no key: KEYFEED makes a Ctrl-Break (key 0000h and
// int 1Bh) come at the n-th file creation after the key before it was typed, and traces "1B"
// there. Throws std::invalid_argument for anything else.
std::vector<uint16_t> ParseKeys(const std::string& description);

// The lines of a DOS text file's contents, CR LF or LF ended, without their ends.
std::vector<std::string> TextLines(const std::string& text);

// Parses a KEYFEED /DUMP file (host path), or a POWERCUT /DUMP one, whose count lines are
// "CALLS n" and "DROPPED n".
DosTrace ReadTrace(const std::string& hostPath);

// Parses a SCRDUMP file (host path) into a screen: rows as code page 437 bytes, attributes and
// the cursor; false with the reason when the file is not 4,002 bytes long.
bool ReadScreen(const std::string& hostPath, ScreenDump& screen, std::string* error = nullptr);
