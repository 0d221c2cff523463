// VELOMAR.INS, the remembered directories: ReleaseDir and InstallDir, one line each, always in the
// current directory of the moment.
#pragma once

constexpr const char* kRememberedDirsName = "VELOMAR.INS";

void LoadRememberedDirs() noexcept;
void SaveRememberedDirs() noexcept;
