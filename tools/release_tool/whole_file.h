// Reading a whole host file into memory, for the sub-commands that take a file as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WholeFile { kRead, kCannotOpen, kCannotRead };

// Appends the file's bytes to bytes. On a failure errno says why; a folder opens but cannot be
// read.
WholeFile ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
