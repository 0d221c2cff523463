// Arbitrary key streams into each screen that waits for keys: the title screen, the terms, the
// release-directory prompt (with the integrity test and its failure screen), the install-directory
// prompt (which makes, probes and enters directories on the scratch drive), and a whole
// installation of a small release from start-up to the final screen. Each must end (returning or
// through DosExit with 0 or 200), keep every cell access on the screen (fuzz_support.cpp) and
// leave the directories it edited in upper case and within the field.
//
// Input: byte 0 chooses the screen (bits 0-2), the release directory's archive (bit 3: one that
// fails the test), the display (bit 4) and the remembered install directory (bits 5-7); the rest
// is the key stream (fuzz::KeyScript).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/installation_sequence.h"
#include "driver/installer_state.h"
#include "driver/startup.h"
#include "fuzz/fuzz_support.h"
#include "integrity/integrity_reference.h"
#include "payload/release_layout.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "screen/directory_prompts.h"
#include "screen/terms_screen.h"
#include "screen/title_screen.h"
#include "support/test_front_end.h"

namespace fs = std::filesystem;

namespace {

void PutNumber(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A release of 20 small entries (one of them empty), keys in the zero executable part.
std::vector<uint8_t> SmallRelease() {
  std::vector<uint8_t> file(kHeaderAreaLength, 0);
  for (int i = 1; i <= kEntryCount; ++i)
    file[EntryKeyPosition(i) - 1] = static_cast<uint8_t>(i * 37);
  int32_t offset = kHeaderAreaLength;
  std::vector<uint8_t> entries;
  for (int i = 1; i <= kEntryCount; ++i) {
    const int32_t size = i == 11 ? 0 : 40 + i * 13;
    const char* name = BuiltInFileName(i);
    const size_t nameAt = kNameField + 13 * (i - 1);
    file[nameAt] = static_cast<uint8_t>(std::string(name).size());
    for (size_t k = 0; name[k] != '\0'; ++k) file[nameAt + 1 + k] = static_cast<uint8_t>(name[k]);
    PutNumber(file, kSizeField + 4 * (i - 1), static_cast<uint32_t>(size));
    PutNumber(file, kOffsetField + 4 * (i - 1), static_cast<uint32_t>(offset));
    for (int32_t k = 0; k < size; ++k)
      entries.push_back(static_cast<uint8_t>((i * 31 + k) ^ file[EntryKeyPosition(i) - 1]));
    offset += size;
  }
  PutNumber(file, kTotalLengthField, static_cast<uint32_t>(offset));
  file.insert(file.end(), entries.begin(), entries.end());
  return file;
}

struct DriveFiles {
  std::map<std::string, std::vector<uint8_t>> files;  // relative host path to contents
};

const DriveFiles& Initial() {
  static DriveFiles initial = [] {
    DriveFiles d;
    d.files["INSTALL/VL2208SL.EXE"] = SmallRelease();
    // Checked up to the record: the one archive passes the test, the other fails it.
    d.files["INSTALL/VL2208SL.ZIP"] = integrity_reference::ArchiveWithRecord(3000, 2930);
    std::vector<uint8_t> bad = integrity_reference::ArchiveWithRecord(3000, 2930, 2);
    bad[100] ^= 1;
    d.files["BAD/VL2208SL.ZIP"] = bad;
    return d;
  }();
  return initial;
}

// The drive as the screens expect to find it; put back only when a run changed it.
void RestoreDrive() {
  const std::string& root = fuzz::Drive();
  std::error_code error;
  size_t found = 0;
  bool same = true;
  for (const auto& item : fs::recursive_directory_iterator(root, error)) {
    if (item.is_directory()) {
      const std::string name = fs::relative(item.path(), root).string();
      if (name != "INSTALL" && name != "BAD") same = false;
      continue;
    }
    const auto known = Initial().files.find(fs::relative(item.path(), root).string());
    if (known == Initial().files.end() || item.file_size(error) != known->second.size()) {
      same = false;
    } else {
      ++found;
    }
  }
  if (same && found == Initial().files.size()) return;
  for (const auto& item : fs::directory_iterator(root, error)) fs::remove_all(item.path(), error);
  for (const auto& [name, bytes] : Initial().files) {
    fs::create_directories(fs::path(root + "/" + name).parent_path());
    fuzz::WriteHostFile(root + "/" + name, bytes.data(), bytes.size());
  }
}

const char* const kRememberedInstallDirs[8] = {
    "",
    "C:\\VELOMAR",
    "C:\\INSTALL",
    "C:\\A\\B\\C",
    "C:\\INSTALL\\VL2208SL.EXE",
    "D:\\X",
    "\\",
    "C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
};

// Normalised: upper case and within the field. (Its end may still be a blank or an underscore:
// "AB _\" loses the backslash after the trim.)
void CheckNormalised(const Text& directory, const char* which) {
  FUZZ_CHECK(directory.length <= 56, which);
  for (int i = 1; i <= directory.length; ++i)
    FUZZ_CHECK(!(directory.At(i) >= 'a' && directory.At(i) <= 'z'), which);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const int screen = (flags & 7) % 5;
  const bool mono = flags & 0x10;

  RestoreDrive();
  fuzz::Reset(fuzz::KeyScript(data + 1, size - 1));
  TestFrontEnd().SetMonochrome(mono);
  if (!HostSetCurrent("C:\\INSTALL")) fuzz::Fail("cannot enter C:\\INSTALL");
  HostSetProgramPath("C:\\INSTALL\\VL2208SL.EXE");
  Installer.MonoDisplay = mono;
  Installer.TotalLength = static_cast<int32_t>(Initial().files.at("INSTALL/VL2208SL.EXE").size());
  Installer.ReleaseDir = flags & 8 ? "C:\\BAD" : "C:\\INSTALL";
  Installer.InstallDir = kRememberedInstallDirs[flags >> 5];

  const ProgramEnd end = RunToEnd([screen] {
    switch (screen) {
      case 0:
        ShowTitleScreen();
        break;
      case 1:
        ShowTerms();
        break;
      case 2:
        AskReleaseDir();
        break;
      case 3:
        AskInstallDir();
        break;
      default:
        StartUp();
        RunInstallation();
    }
  });
  fuzz::CheckCellAccesses();
  if (!end.returned) {
    const int code = end.code;
    FUZZ_CHECK(code == 0 || code == 200, std::to_string(code));
    FUZZ_CHECK(screen != 0, "the title screen ended the program");
    // The release prompt ends the program only from the integrity test's failure screen.
    FUZZ_CHECK(screen != 2 || (code == 0 && (flags & 8)), "the release prompt ended the program");
  } else {
    FUZZ_CHECK(screen != 4, "the installation returned");
  }
  if (screen >= 2) {
    CheckNormalised(Installer.ReleaseDir, "release directory");
    if (screen >= 3) CheckNormalised(Installer.InstallDir, "install directory");
  }
  return 0;
}
