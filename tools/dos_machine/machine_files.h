// Whole host files read and written in one call, for the DOS machines' images, logs and
// configurations.
#pragma once

#include <string>

// The whole contents of the file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes the bytes as the whole file; false when that failed.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
