// The two prompts for directories: the one holding the distribution archive (with the integrity
// test) and the one to install into.
#pragma once

#include <cstdint>

#include "screen/text.h"

// Edits ReleaseDir; on F10 with the archive present runs the integrity test. Returns with the
// screen cleared and the cursor hidden.
void AskReleaseDir() noexcept;
// Edits InstallDir, creates it (one level), remembers both directories, makes it the current
// drive and directory and applies the free-space rule there. Returns the InstallKind: '1' when
// VL.EXE is already there, '0' when it is not; a directory whose search fails otherwise (a drive
// that cannot be read) is neither, and the prompt goes on with an error. Ends the program on ESC
// (0) or lack of room (200).
uint8_t AskInstallDir() noexcept;
// True when a file could be created in the directory (the probe file is removed again).
bool TestDirWritable(const Text& directory) noexcept;
// Trailing blanks and underscores removed, upper case, one trailing backslash removed.
Text NormaliseDirectory(const Text& field) noexcept;
