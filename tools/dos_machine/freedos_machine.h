// A FreeDOS machine under QEMU (qemu-system-i386, software emulation, 16 MB, a VGA), booted from
// a diskette image in drive A: with hard disk images as C: and D: (fat_disk.h makes them). Run
// headless it is watched through QMP (qmp_client.h) until the guest resets the machine, which
// stops rather than reboots: its screen is read from video memory, key steps are typed on its
// keyboard controller once the screen shows their text, and the mark that the program that reset
// it (ENDVM, or the power cut's POWERCUT) left in the BIOS's intra-application area tells why.
// Or it runs on this terminal, QEMU's curses display, for a person, until QEMU ends.
//
// Everything a run makes lies in the machine's work folder (qmp.sock, qemu.log, the memory it
// saves), so that machines of different folders never meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos_machine/guest_screen.h"

// Drive B: of the machine. With none, the BIOS reports one floppy drive, and DOS takes B: for
// the same drive as A:.
enum class FreeDosDriveB {
  kNone,
  kEmptyDrive,  // a 2.88 MB drive without a diskette
  kDiskette,    // a 2.88 MB drive holding FreeDosMachine::disketteB, write-protected
};

struct FreeDosMachine {
  std::string work;     // the folder of the run's own files
  std::string floppyA;  // the boot diskette's image, a 1.44 MB one
  std::string diskC;    // QEMU's description of C: (RawImage, BadSectorImage)
  std::string diskD;    // the image of D:, or none
  FreeDosDriveB driveB = FreeDosDriveB::kNone;
  std::string disketteB;
};

// The description of a raw image file as a drive.
std::string RawImage(const std::string& image);
// The image with every read of the sector failing, as a bad sector's does (an I/O error from
// QEMU's blkdebug, below the raw format, which tells it of each read it passes down); its
// configuration goes into the work folder.
std::string BadSectorImage(const std::string& image, int64_t sector, const std::string& work);

// Keys typed once a row of the screen holds the text (code page 437), as QEMU's sendkey names
// them ("shift-a", "ret", "ctrl-pause"), one entry a key.
struct GuestKeyStep {
  std::string waitFor;
  std::vector<std::string> keys;
};

struct FreeDosRun {
  bool started = false;  // QEMU started and answered on its socket
  bool stopped = false;  // the guest reset the machine before the time limit
  std::string mark;      // what it left at 0000:04F0h then (16 bytes)
  bool screenRead = false;
  GuestScreen screen;  // the last screen, also when the time limit ended the run: where it hung
  std::vector<GuestScreen> stepScreens;  // as each step's text showed, before its keys
  std::string log;                       // QEMU's output and what went wrong on the way
};
// True when ENDVM (tests/dos/programs) ended the run: DOS's buffers were flushed first.
bool EndedByEndvm(const FreeDosRun& run);

// Runs the machine headless until the guest resets it or timeoutSeconds pass, typing the steps.
FreeDosRun RunFreeDos(const FreeDosMachine& machine, const std::vector<GuestKeyStep>& steps,
                      int timeoutSeconds);
// Runs the machine on this terminal (QEMU's curses display, its monitor a console of it) until
// QEMU ends; QEMU's exit status, or -1 when it could not run.
int RunFreeDosOnTerminal(const FreeDosMachine& machine);
