/*
 * Joins program names to the build directory and looks for each on disk in order, up to the first
 * missing.
 */
#include "support/built_programs.h"

#include <filesystem>

std::string BuiltProgram(const std::string& program) {
  return std::string(VELOMAR_BINARY_DIR) + "/" + program;
}

std::string FirstMissingProgram(std::initializer_list<const char*> programs) {
  for (const char* program : programs)
    if (!std::filesystem::exists(BuiltProgram(program))) return BuiltProgram(program);
  return "";
}
