// The integrity test of the distribution archive: four CRC-16 streams over the archive compared
// with the values stamped into its check record.
#pragma once

#include <cstdint>

#include "screen/text.h"

// Tests ReleaseDir\name of the given size (from the directory search). Returns after a pass, or
// after a failure when the user chose to go on; ends the program when the user cancels.
void IntegrityTest(const Text& archiveName, int32_t archiveSize) noexcept;
