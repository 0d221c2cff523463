// The names under which the release is handed out: the release program and, formed from it, the
// distribution archive.
#pragma once

#include "screen/text.h"

constexpr const char* kReleaseProgramName = "VL2208SL.EXE";

// The product's program, entry 1 of the release: the mark of an installation (a directory that
// holds it is upgraded) and what the upgrade's export runs. Extraction writes it under its
// pending name and puts it in place after the other 19 files, so that a run cut short leaves no
// new VL.EXE: the next run is no upgrade of a half-installed product and runs no program that
// did not come out whole.
constexpr const char* kInstalledProgramName = "VL.EXE";
constexpr const char* kPendingProgramName = "VL.$$$";
constexpr int kInstalledProgramEntry = 1;

// The first nine characters of the release program's name ("VL2208SL.") followed by "ZIP".
inline Text DistributionArchiveName() noexcept {
  Text name(kReleaseProgramName);
  name.Truncate(9);
  name += Text("ZIP");
  return name;
}
