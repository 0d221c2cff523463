// Extraction of the 20 stored files into the current directory, with the progress gauge.
#pragma once

#include <cstdint>

// Which entries did not come out whole: bit (entry - 1) set for each.
using EntrySet = uint32_t;

// Extracts entries 1 to 20 in order; returns the entries that could not be created, were written
// short (a full disk) or were read short from the release file.
EntrySet ExtractAll() noexcept;
// Extracts one entry; true when it came out whole.
bool ExtractEntry(int entry) noexcept;
