// The space credit of product files that the installation replaces, and the free-space rule.
#pragma once

#include "screen/text.h"

// Adds the size of the first match of name in the current directory to SpaceCredit.
void ComputeSpaceCredit(const Text& name) noexcept;
// SpaceCredit := 0, then ComputeSpaceCredit for every name of the credit list.
void RecountSpaceCredit() noexcept;
// Free space of the current drive + SpaceCredit >= TotalLength + 65,536.
bool HasRoomFor() noexcept;
// "Insufficient disk space, an additional Nk is required." and a line end, then exit code 200.
[[noreturn]] void RefuseForSpace() noexcept;
