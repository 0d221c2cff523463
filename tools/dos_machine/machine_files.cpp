/*
 * Moves whole files through binary streams, so that no byte is translated.
 */
#include "dos_machine/machine_files.h"

#include <fstream>
#include <iterator>

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here brings out a write error that the destructor would swallow.
  return static_cast<bool>(out.flush());
}
