// The mark of an installation under way: VLINSTAL.$$$ in the install directory, there from just
// before the first file is removed or written until the run has ended. A run that finds it was
// preceded by one cut short after its export and backup: the backup holds the old program's
// export already, and the VL.EXE there now may be the new program, whose export must not take
// the old one's place.
#pragma once

constexpr const char* kInstallationMarkName = "VLINSTAL.$$$";

[[nodiscard]] bool InstallationMarkFound() noexcept;
// Made and committed to the disk; a mark that cannot be made leaves the run as it would be.
void MarkInstallationUnderWay() noexcept;
void ClearInstallationMark() noexcept;
