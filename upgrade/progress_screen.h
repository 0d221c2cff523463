// The screen shown while the release files are extracted; on an upgrade the old configuration is
// exported and backed up first.
#pragma once

#include "screen/text.h"

void ShowProgressScreen() noexcept;
// Deletes the archive, then runs "/c PKZIP archive files >NUL" through COMSPEC.
void BackupConfiguration(const Text& archiveName, const Text& fileList) noexcept;
