/*
 * Answers what a test asks about an emulator by handing the question to that emulator's backend,
 * and works out what a DOS test lacks.
 */
#include "support/dos_emulator.h"

#include <filesystem>

#include "dos_machine/host_programs.h"
#include "support/dos_backend.h"
#include "support/host_files.h"

const char* DosEmulatorName(DosEmulator emulator) {
  switch (emulator) {
    case DosEmulator::kDosBox:
      return "DOSBox";
    case DosEmulator::kDosBoxXWasm:
      return "DOSBoxX";
    case DosEmulator::kFreeDos:
      return "FreeDOS";
  }
  return "?";
}

bool DosBoxAvailable() {
  return !FindOnPath("dosbox").empty();
}

bool DosEmulatorAvailable(DosEmulator emulator) {
  return BackendOf(emulator).Missing().empty();
}

std::string DosShell(DosEmulator emulator) {
  return BackendOf(emulator).Shell();
}

bool DosKeepsFileDates(DosEmulator emulator) {
  return BackendOf(emulator).KeepsFileDates();
}

bool DosDisplayAvailable(DosEmulator emulator, const std::string& display) {
  return BackendOf(emulator).ShowsDisplay(display);
}

std::string MissingForDosTest(DosEmulator emulator, std::initializer_list<std::string> files,
                              bool* required) {
  *required = std::getenv("VELOMAR_REQUIRE_DOSBOX") != nullptr;
  const DosBackend& backend = BackendOf(emulator);
  const std::string missing = backend.Missing();
  // The emulator is looked at before the files, and its backend's answer then replaces the one
  // taken from the environment; a missing file keeps the environment's.
  if (!missing.empty()) {
    *required = backend.LackFailsTests();
    return missing;
  }
  // Only the first absent file is named, in the caller's order.
  for (const std::string& file : files)
    if (!std::filesystem::exists(file)) return file;
  return "";
}
