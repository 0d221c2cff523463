// Extraction of the 20 stored files into the current directory, with the progress gauge.
#pragma once

#include <cstdint>

// Which entries did not come out whole: bit (entry - 1) set for each.
using EntrySet = uint32_t;

// Extracts entries 1 to 20 in order, the program (entry 1) under its pending name until the rest
// are out; returns the entries that could not be created, were written short (a full disk),
// could not be closed or committed, or were read short from the release file.
EntrySet ExtractAll() noexcept;
// Extracts one entry under its own name, or under name; true when it came out whole.
bool ExtractEntry(int entry) noexcept;
bool ExtractEntryAs(int entry, const char* name) noexcept;
