// The start-up checks on an arbitrary release file, against a model of them written from the
// layout: the header read, the trailer unscrambled, the length and the entries checked, the
// free-space rule and its message. A release that passes may also be extracted, and each file
// must then hold its entry's bytes unscrambled.
//
// Input: byte 0 is a mode, the rest the release.
//   bit 0 clear: the rest is the whole file.
//   bit 0 set:   the rest is 20 key bytes and then the file from offset 46,000 on; the executable
//                part before it is zero but for the key bytes at their positions.
//   bit 1:       extract a release that passes start-up.
//   bit 2:       extraction starts 2 GiB short, as after entries that overlap have written that
//                much more than the file holds; the gauge must then end full.
//   bits 3-7:    drive C: reports that many times 4,096 bytes free (31: what the folder has).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/installer_state.h"
#include "driver/startup.h"
#include "fuzz/fuzz_support.h"
#include "payload/extraction.h"
#include "payload/release_layout.h"
#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "screen/screen_primitives.h"

namespace {

int32_t Number(const std::vector<uint8_t>& trailer, int at) {
  return static_cast<int32_t>(static_cast<uint32_t>(trailer[at]) | trailer[at + 1] << 8 |
                              trailer[at + 2] << 16 | static_cast<uint32_t>(trailer[at + 3]) << 24);
}

struct Expected {
  std::string line;  // the refusal, or empty when start-up passes
  int32_t totalLength = 0;
  std::vector<int32_t> sizes, offsets;
};

Expected Model(const std::vector<uint8_t>& file, int64_t freeBytes) {
  Expected e;
  if (file.size() < static_cast<size_t>(kHeaderAreaLength)) {
    e.line = "Release file empty";
    return e;
  }
  std::vector<uint8_t> trailer(kTrailerLength);
  for (int j = 0; j < kTrailerLength; ++j)
    trailer[j] = file[kTrailerOffset + j] ^ file[kTrailerOffset + j - kTrailerKeyDistance];
  e.totalLength = Number(trailer, 0);
  bool inside = true;
  for (int i = 0; i < kEntryCount; ++i) {
    e.sizes.push_back(Number(trailer, 264 + 4 * i));
    e.offsets.push_back(Number(trailer, 344 + 4 * i));
    const int64_t end = int64_t{e.offsets[i]} + e.sizes[i];
    if (e.offsets[i] < kHeaderAreaLength || e.sizes[i] < 0 || end > e.totalLength) inside = false;
  }
  if (static_cast<int64_t>(file.size()) != e.totalLength || !inside) {
    e.line = "Release file invalid";
    return e;
  }
  const int64_t need = int64_t{e.totalLength} + 65536;
  if (freeBytes < need) {
    e.line = "Insufficient disk space, an additional " +
             std::to_string(need / 1024 - freeBytes / 1024) + "k is required.";
  }
  return e;
}

// What drive C: reports, with VELOMAR_FREE_C as set for this input.
int64_t FolderFreeBytes() {
  return DosFreeSpace(3);
}

void CheckExtraction(const std::vector<uint8_t>& file, const Expected& e, bool shortBy2GiB) {
  const std::string out = fuzz::DrivePath("OUT");
  std::filesystem::create_directory(out);
  FUZZ_CHECK(DosChangeDir("C:\\OUT") == 0, "");
  if (shortBy2GiB) Installer.BytesToExtract -= int64_t{1} << 31;
  const EntrySet failed = ExtractAll();
  FUZZ_CHECK(failed == 0, std::to_string(failed));
  for (int i = 0; i < kEntryCount; ++i) {
    const uint8_t key = file[EntryKeyPosition(i + 1) - 1];
    std::string expected(static_cast<size_t>(e.sizes[i]), '\0');
    for (int32_t k = 0; k < e.sizes[i]; ++k)
      expected[k] = static_cast<char>(file[e.offsets[i] + k] ^ key);
    // A later entry of the same contents would overwrite an earlier one only if two built-in
    // names were alike; they are not.
    const std::string got = fuzz::ReadHostFile(out + "/" + BuiltInFileName(i + 1));
    FUZZ_CHECK(got == expected, BuiltInFileName(i + 1));
  }
  // The gauge grows only inside its 57 cells of row 15.
  const std::string cells = fuzz::Cells();
  for (int column = 0; column < 80; ++column) {
    const uint8_t attr = static_cast<uint8_t>(cells[(15 * 80 + column) * 2 + 1]);
    const bool gauge = column >= 12 && column < 12 + 57;
    FUZZ_CHECK(gauge || attr == 7, "gauge past its cells at column " + std::to_string(column));
    FUZZ_CHECK(!gauge || !shortBy2GiB || attr == MapAttr(AttrField),
               "gauge not full at column " + std::to_string(column));
  }
  std::error_code ignored;
  std::filesystem::remove_all(out, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> file;
  if ((mode & 1) == 0) {
    file.assign(data + 1, data + size);
  } else {
    if (size < 21) return 0;
    file.assign(kTrailerOffset, 0);
    for (int i = 1; i <= kEntryCount; ++i) file[EntryKeyPosition(i) - 1] = data[i];
    file.insert(file.end(), data + 21, data + size);
  }

  fuzz::Reset();
  const int units = mode >> 3;
  if (units == 31) {
    unsetenv("VELOMAR_FREE_C");
  } else {
    setenv("VELOMAR_FREE_C", std::to_string(units * 4096).c_str(), 1);
  }
  const int64_t freeBytes = FolderFreeBytes();
  fuzz::WriteHostFile(fuzz::DrivePath("VL2208SL.EXE"), file.data(), file.size());
  HostSetProgramPath("C:\\VL2208SL.EXE");

  const Expected expected = Model(file, freeBytes);
  const ProgramEnd end = RunToEnd([] { StartUp(); });
  fuzz::CheckCellAccesses();
  if (!end.returned) {
    FUZZ_CHECK(end.code == kRefusalExitCode, std::to_string(end.code));
    std::string line = fuzz::CellText(0, 0, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    FUZZ_CHECK(line == expected.line, "shown \"" + line + "\", expected \"" + expected.line + "\"");
    return 0;
  }
  FUZZ_CHECK(expected.line.empty(), "passed, expected \"" + expected.line + "\"");
  FUZZ_CHECK(Installer.TotalLength == static_cast<int32_t>(file.size()), "");
  FUZZ_CHECK(Installer.BytesToExtract == expected.totalLength - expected.offsets[0], "");
  if (mode & 2) CheckExtraction(file, expected, (mode & 4) != 0);
  fuzz::CheckCellAccesses();
  return 0;
}
