/*
 * Gives the answers that hold for an emulator unless its backend overrides them, and picks the
 * backend for an emulator value.
 */
#include "support/dos_backend.h"

#include <cstdlib>

bool DosBackend::LackFailsTests() const {
  return std::getenv("VELOMAR_REQUIRE_DOSBOX") != nullptr;
}

bool DosBackend::ShowsDisplay(const std::string&) const {
  return true;
}

std::string DosBackend::Refusal(const DosRunOptions&) const {
  return "";
}

std::string DosBackend::SetVariableLine(const DosSession&, const std::string& name,
                                        const std::string& value) const {
  return "set " + name + "=" + value;
}

const DosBackend& BackendOf(DosEmulator emulator) {
  switch (emulator) {
    case DosEmulator::kDosBox:
      break;
    case DosEmulator::kDosBoxXWasm:
      return DosBoxXBackend();
    case DosEmulator::kFreeDos:
      return FreeDosBackend();
  }
  // kDosBox leaves the switch to get here, as would a value outside the enumeration.
  return DosBoxBackend();
}
