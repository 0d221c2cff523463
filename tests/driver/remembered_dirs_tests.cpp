#include "driver/remembered_dirs.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/disk_space.h"
#include "driver/installer_state.h"
#include "support/temp_drive.h"

namespace {

std::string Str(const Text& t) { return std::string(t.Asciiz(), t.length); }

struct LoadCase {
  const char* name;
  std::string file;
  std::string releaseDir;
  std::string installDir;
};

TEST(RememberedDirs, LoadFollowsTheLineRules) {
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
    Installer.ReleaseDir = "C:\\START";
    LoadRememberedDirs();
    EXPECT_EQ(Str(Installer.ReleaseDir), c.releaseDir) << c.name;
    EXPECT_EQ(Str(Installer.InstallDir), c.installDir) << c.name;
  }
}

TEST(RememberedDirs, MissingFileKeepsTheDefaults) {
  TempDrive drive;
  Installer.ReleaseDir = "C:\\START";
  Installer.InstallDir = "X";
  LoadRememberedDirs();
  EXPECT_EQ(Str(Installer.ReleaseDir), "C:\\START");
  EXPECT_EQ(Str(Installer.InstallDir), "X");
}

TEST(RememberedDirs, SaveWritesTwoLinesWithCrLfAndReadsBack) {
  TempDrive drive;
  drive.Write("VELOMAR.INS", std::string(1000, 'x'));  // replaced, not overwritten in place
  Installer.ReleaseDir = "C:\\REL";
  SaveRememberedDirs();
  EXPECT_EQ(drive.Read("VELOMAR.INS"), "C:\\REL\r\n\r\n");
  Installer.ReleaseDir = "other";
  Installer.InstallDir = "other";
  LoadRememberedDirs();
  EXPECT_EQ(Str(Installer.ReleaseDir), "C:\\REL");
  EXPECT_EQ(Str(Installer.InstallDir), "");
}

TEST(SpaceCredit, CountsTheListAndOnlyTheFirstMatchOfAWildcard) {
  TempDrive drive;
  drive.Write("VL.EXE", std::string(100, 'x'));
  drive.Write("VL01A.158", std::string(1000, 'x'));
  drive.Write("VL01B.158", std::string(20000, 'x'));
  drive.Write("VLUTIL.EXE", std::string(7, 'x'));  // not on the credit list
  RecountSpaceCredit();
  EXPECT_EQ(Installer.SpaceCredit, 1100);
}

}  // namespace
