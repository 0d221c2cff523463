// The emulators that a DOS session (support/dos_session.h) runs under, what each offers, and
// whether a test can run under one here.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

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

// True when a dosbox program is on PATH.
bool DosBoxAvailable();
// True when the emulator can be run here (dosbox on PATH; node on PATH and web/node_modules;
// the FreeDOS floppy that VELOMAR_FREEDOS_FLOPPY names, qemu-system-i386, mtools, mkfs.fat).
bool DosEmulatorAvailable(DosEmulator emulator);

// The command interpreter that the emulator's DOS starts programs through (its COMSPEC):
// "Z:\COMMAND.COM" in DOSBox and DOSBox-X, "A:\COMMAND.COM" (FreeCom, on the boot floppy)
// under FreeDOS.
std::string DosShell(DosEmulator emulator);
// True when the drive folder comes back from a run with the dates DOS gave its files (FreeDOS;
// DOSBox 0.74 accepts a new date but keeps the host file's own).
bool DosKeepsFileDates(DosEmulator emulator);
// True when the emulator can show the display of that name (DosRunOptions::display): DOSBox and
// DOSBox-X every one, QEMU only "svga_s3".
bool DosDisplayAvailable(DosEmulator emulator, const std::string& display);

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
