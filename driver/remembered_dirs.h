// VELOMAR.INS, the remembered directories: ReleaseDir and InstallDir, one line each, always in the
// current directory of the moment.
#pragma once

constexpr const char* kRememberedDirsName = "VELOMAR.INS";
// The new content, until it takes VELOMAR.INS's place.
constexpr const char* kPendingDirsName = "VELOMAR.IN$";

void LoadRememberedDirs() noexcept;
void SaveRememberedDirs() noexcept;
