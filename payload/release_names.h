// The names under which the release is handed out: the release program and, formed from it, the
// distribution archive.
#pragma once

#include "screen/text.h"

constexpr const char* kReleaseProgramName = "VL2208SL.EXE";

// The first nine characters of the release program's name ("VL2208SL.") followed by "ZIP".
inline Text DistributionArchiveName() noexcept {
  Text name(kReleaseProgramName);
  name.Truncate(9);
  name += Text("ZIP");
  return name;
}
