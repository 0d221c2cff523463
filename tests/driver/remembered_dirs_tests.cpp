/*
 * Checks how the release and install directories pass between VELOMAR.INS and the global
 * Installer, and how the disk space credit is summed. The tests set up files on a temporary drive,
 * call the driver's function, then compare Installer's fields or the bytes of the file written.
 */
#include "driver/remembered_dirs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/disk_space.h"
#include "driver/installer_state.h"
#include "support/temp_drive.h"

namespace {

std::string Str(const Text& t) { return std::string(t.Asciiz(), t.length); }

// The release and install directories.
using Dirs = std::pair<std::string, std::string>;

// Loads VELOMAR.INS from C:\ over the directories given, as the start-up's defaults; the two
// directories after it.
Dirs LoadOver(const Dirs& defaults) {
  // Set before the load, because a directory for which the file has no line keeps the value it
  // already holds.
  Installer.ReleaseDir = defaults.first.c_str();
  Installer.InstallDir = defaults.second.c_str();
  LoadRememberedDirs();
  return {Str(Installer.ReleaseDir), Str(Installer.InstallDir)};
}

struct LoadCase {
  const char* name;
  std::string file;
  std::string releaseDir;
  std::string installDir;
};

TEST(RememberedDirs, LoadFollowsTheLineRules) {
  // 45 characters past the limit of 255; were they not skipped, they would be read as the install
  // directory.
  const std::string long300(300, 'A');
  const LoadCase cases[] = {
      {"two lines", "C:\\REL\r\nD:\\VL\r\n", "C:\\REL", "D:\\VL"},
      {"one line keeps the install default", "C:\\REL\r\n", "C:\\REL", ""},
      {"empty first line empties ReleaseDir", "\r\nD:\\VL\r\n", "", "D:\\VL"},
      {"no line end at the end", "C:\\REL\r\nD:\\VL", "C:\\REL", "D:\\VL"},
      {"CR without LF", "C:\\REL\rD:\\VL\r", "C:\\REL", "D:\\VL"},
      {"only one LF after CR is skipped", "C:\\REL\r\n\nD:\\VL\r\n", "C:\\REL", "\nD:\\VL"},
      {"Ctrl-Z ends the file", "C:\\REL\x1A" "D:\\VL\r\n", "C:\\REL", ""},
      {"Ctrl-Z at the start", "\x1A" "C:\\REL\r\n", "C:\\START", ""},
      {"empty file", "", "C:\\START", ""},
      {"lines over 255 are cut, the rest skipped", long300 + "\r\nD:\\VL\r\n",
       std::string(255, 'A'), "D:\\VL"},
  };
  for (const auto& c : cases) {
    TempDrive drive;
    drive.Write("VELOMAR.INS", c.file);
    // The non-empty release default tells a missing first line, which leaves C:\START, from an
    // empty one, which clears it.
    EXPECT_EQ(LoadOver({"C:\\START", ""}), Dirs(c.releaseDir, c.installDir)) << c.name;
  }
}

TEST(RememberedDirs, MissingFileKeepsTheDefaults) {
  TempDrive drive;
  EXPECT_EQ(LoadOver({"C:\\START", "X"}), Dirs("C:\\START", "X"));
}

TEST(RememberedDirs, SaveWritesTwoLinesWithCrLfAndReadsBack) {
  TempDrive drive;
  drive.Write("VELOMAR.INS", std::string(1000, 'x'));  // replaced, not overwritten in place
  Installer.ReleaseDir = "C:\\REL";
  SaveRememberedDirs();
  EXPECT_EQ(drive.Read("VELOMAR.INS"), "C:\\REL\r\n\r\n");
  // The empty second line replaces "other": a line that is present but empty still counts as a
  // value.
  EXPECT_EQ(LoadOver({"other", "other"}), Dirs("C:\\REL", ""));
}

TEST(SpaceCredit, CountsTheListAndOnlyTheFirstMatchOfAWildcard) {
  TempDrive drive;
  drive.Write("VL.EXE", std::string(100, 'x'));
  drive.Write("VL01A.158", std::string(1000, 'x'));
  drive.Write("VL01B.158", std::string(20000, 'x'));
  drive.Write("VLUTIL.EXE", std::string(7, 'x'));  // not on the credit list
  RecountSpaceCredit();
  // 100 for VL.EXE plus 1000 for VL01A.158; counting VL01B.158 as well would give 21100.
  EXPECT_EQ(Installer.SpaceCredit, 1100);
}

}  // namespace
