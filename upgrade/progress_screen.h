// The screen shown while the release files are extracted; on an upgrade the old configuration is
// exported and backed up first.
#pragma once

#include "screen/text.h"

void ShowProgressScreen() noexcept;
// Runs "/c PKZIP archive files >NUL" through COMSPEC with the earlier archive set aside: it is
// deleted once a new archive exists, and put back when none does.
void BackupConfiguration(const Text& archiveName, const Text& fileList) noexcept;
