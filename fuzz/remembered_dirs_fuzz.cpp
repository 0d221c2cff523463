// LoadRememberedDirs on arbitrary bytes, against a model of the text-file reading: lines end at a
// carriage return or a Ctrl-Z, at most 255 characters are kept, one line feed after the carriage
// return is skipped, a Ctrl-Z is also the end of the file. What was read is then saved and read
// back, and must come back the same.
#include <string>

#include "driver/installer_state.h"
#include "driver/remembered_dirs.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Model {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool AtEnd() const { return at >= size || data[at] == 0x1A; }
  std::string ReadLine() {
    std::string line;
    while (at < size && data[at] != 0x0D && data[at] != 0x1A) {
      if (line.size() < 255) line += static_cast<char>(data[at]);
      ++at;
    }
    if (at < size && data[at] == 0x0D) {
      ++at;
      if (at < size && data[at] == 0x0A) ++at;
    }
    return line;
  }
};

std::string Str(const Text& text) {
  return std::string(reinterpret_cast<const char*>(text.chars), text.length);
}

const char kDefaultReleaseDir[] = "C:\\INSTALL";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reset();
  const std::string path = fuzz::DrivePath(kRememberedDirsName);
  fuzz::WriteHostFile(path, data, size);
  Installer.ReleaseDir = kDefaultReleaseDir;
  Installer.InstallDir = Text();

  Model model{data, size};
  std::string release = kDefaultReleaseDir;
  std::string install;
  if (!model.AtEnd()) release = model.ReadLine();
  if (!model.AtEnd()) install = model.ReadLine();

  LoadRememberedDirs();
  FUZZ_CHECK(Str(Installer.ReleaseDir) == release, "line 1");
  FUZZ_CHECK(Installer.ReleaseDir.chars[Installer.ReleaseDir.length] == 0, "line 1 not ended");
  FUZZ_CHECK(Str(Installer.InstallDir) == install, "line 2");
  FUZZ_CHECK(Installer.InstallDir.chars[Installer.InstallDir.length] == 0, "line 2 not ended");

  SaveRememberedDirs();
  FUZZ_CHECK(fuzz::ReadHostFile(path) == release + "\r\n" + install + "\r\n", "saved file");
  Installer.ReleaseDir = Text();
  Installer.InstallDir = "X";
  LoadRememberedDirs();
  FUZZ_CHECK(Str(Installer.ReleaseDir) == release, "line 1 read back");
  FUZZ_CHECK(Str(Installer.InstallDir) == install, "line 2 read back");
  return 0;
}
