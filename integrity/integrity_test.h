// The integrity test of the distribution archive: four CRC-16 streams over the archive compared
// with the values stamped into its check record.
#pragma once

#include <cstdint>

#include "screen/text.h"

// Tests ReleaseDir\name of the given size (from the directory search). Returns after a pass, or
// after a failure when the user chose to go on; ends the program when the user cancels.
void IntegrityTest(const Text& archiveName, int32_t archiveSize) noexcept;

// The test screen with its empty gauge, as IntegrityTest shows it before it reads the archive.
void ShowIntegrityTestScreen() noexcept;

// The test's computation and verdict, with the gauge of the test screen painted once per block:
// the archive at path opened for reading only, its check record read whole from size - 70, the
// four streams run over the checked length and compared with the record. True only when all four
// agree. An archive that cannot be opened, a record that does not arrive whole (always so for a
// size below 70) and a read that delivers nothing before the checked length is done are failures.
bool ArchiveMatchesRecord(const Text& path, int32_t archiveSize) noexcept;
