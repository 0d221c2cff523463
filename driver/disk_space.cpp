#include "driver/disk_space.h"

#include "driver/installer_state.h"
#include "driver/startup.h"
#include "platform/crt.h"
#include "platform/dos_services.h"

namespace {

// Product files whose old copies the installation replaces; of a wildcard only the first match
// that the directory search returns is counted.
const char* const kCreditList[] = {
    "VL.EXE",   "VLMAILER.EXE", "VLMAILER.OVR", "VLEDIT.EXE", "VLEDIT.OVR",
    "VL01*.1*", "VL03*.1*",     "VL04*.1*",     "VL05*.1*",
};

constexpr int64_t kHeadroom = 65536;

// Free bytes of the current drive as MS-DOS reports them (at most 2,147,483,647; -1 for an
// invalid drive), plus the credit. Computed in 64 bits so that the sum cannot overflow; wherever
// the 32-bit sum does not overflow the result is the same.
int64_t Available() noexcept {
  return static_cast<int64_t>(DosFreeSpace(0)) + Installer.SpaceCredit;
}

int64_t Needed() noexcept {
  return static_cast<int64_t>(Installer.TotalLength) + kHeadroom;
}

}  // namespace

void ComputeSpaceCredit(const Text& name) noexcept {
  DosFindRecord found;
  if (DosFindFirst(name.Asciiz(), kAttrArchive, &found) == 0) Installer.SpaceCredit += found.size;
}

void RecountSpaceCredit() noexcept {
  Installer.SpaceCredit = 0;
  for (const char* name : kCreditList) ComputeSpaceCredit(name);
}

bool HasRoomFor() noexcept {
  return Available() >= Needed();
}

void RefuseForSpace() noexcept {
  // Each term is divided on its own, truncating toward zero, so a shortfall of less than one unit
  // of 1,024 bytes can read as 0k. The free space is queried afresh.
  const int64_t shortfall = Needed() / 1024 - Available() / 1024;
  CrtWrite("Insufficient disk space, an additional ");
  CrtWriteNumber(static_cast<int32_t>(shortfall));
  CrtWriteLn("k is required.");
  DosExit(kRefusalExitCode);
}
