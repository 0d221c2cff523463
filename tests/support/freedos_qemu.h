// How DosBoxSession::Run (support/dosbox.h) runs a session under FreeDOS in QEMU: the tests use
// that API and need nothing from here but QemuKeys's notation.
//
// Each run starts from copies: the boot floppy that VELOMAR_FREEDOS_FLOPPY names is copied to
// A: with a CONFIG.SYS (BREAK, a 2,048-byte environment), an AUTOEXEC.BAT of our own and ENDVM.COM
// (tests/dos/programs); the session's drive folder becomes a 32 MB hard disk image (an MBR and
// one FAT16 partition at sector 63, made by mkfs.fat and filled by mcopy, keeping the files'
// dates), and options.driveD a second, smaller one. AUTOEXEC.BAT makes C:\ current, calls
// C:\RUN.BAT, starts a second FreeCom when the batch is not to end the session, and runs A:\ENDVM,
// which flushes DOS's buffers and resets the machine: QEMU (qemu-system-i386 -accel tcg
// -display none, 16 MB, a VGA) takes the reset as the end and stops with the screen in memory.
// The harness talks to QEMU through QMP on a socket of the session: query-status until the
// machine has stopped, pmemsave of video memory (B800h, B000h in mode 7) and the BIOS data area
// for the screen and cursor, human-monitor-command "sendkey" for the key steps. Then QEMU quits
// and the drive folder is emptied and filled again from the image (mcopy), so that it holds what
// DOS left there, deletions and file dates included.
//
// For a power cut (options.powerCut) AUTOEXEC.BAT loads POWERCUT.COM from A: before the batch and,
// when the run gets there, has it write its log to A:\CALLS.TXT after it, which comes back from
// the floppy image; a cut is its mark in the intra-application area beside ENDVM's. With
// options.sameDisk C: is the image the last run left (RUN.BAT copied onto it when it differs);
// with options.checkDisk fsck.fat -n checks a copy of its partition after the run.
//
// Everything a run makes lies in the session's own folder (images, qmp.sock, qemu.log), so that
// runs of parallel tests never meet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/dosbox.h"

// What the FreeDOS runs lack here ("qemu-system-i386 (Debian package qemu-system-x86)", ...), or
// empty when nothing is missing.
std::string MissingForFreeDos();
// True when VELOMAR_FREEDOS_FLOPPY is set (to anything).
bool FreeDosFloppyNamed();

// Runs C:\RUN.BAT, already written into the host folder drive, under FreeDOS; work is a folder
// of the session's own for the images, the socket and the log, driveDFolder the host folder of
// options.driveD (empty for none).
DosBoxRun RunFreeDos(const std::string& work, const std::string& drive,
                     const std::string& driveDFolder, const DosBoxOptions& options);

// fsck.fat -n of the FAT drive that starts at that sector of the image (DosBoxOptions::checkDisk);
// work is a folder for a copy of it.
DosDiskCheck CheckFatDrive(const std::string& image, int64_t startSector, const std::string& work);

// Keys in the notation of a key step as QEMU's sendkey names them ("shift-a", "ret",
// "ctrl-pause"), one entry a key; throws std::invalid_argument for what cannot be typed
// ({0xHHHH}, {BreakAtCreate:n}) and for what ParseKeys refuses.
std::vector<std::string> QemuKeys(const std::string& description);
