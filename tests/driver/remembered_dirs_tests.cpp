#include "driver/remembered_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "driver/disk_space.h"
#include "driver/installer_state.h"
#include "support/temp_drive.h"

namespace {

std::string Str(const Text& t) {
  return std::string(t.Asciiz(), t.length);
}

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
  const std::string long300(300, 'A');
  const LoadCase cases[] = {
      {"two lines", "C:\\REL\r\nD:\\VL\r\n", "C:\\REL", "D:\\VL"},
      {"one line keeps the install default", "C:\\REL\r\n", "C:\\REL", ""},
      {"empty first line empties ReleaseDir", "\r\nD:\\VL\r\n", "", "D:\\VL"},
      {"no line end at the end", "C:\\REL\r\nD:\\VL", "C:\\REL", "D:\\VL"},
      {"CR without LF", "C:\\REL\rD:\\VL\r", "C:\\REL", "D:\\VL"},
      {"only one LF after CR is skipped", "C:\\REL\r\n\nD:\\VL\r\n", "C:\\REL", "\nD:\\VL"},
      {"Ctrl-Z ends the file",
       "C:\\REL\x1A"
       "D:\\VL\r\n",
       "C:\\REL", ""},
      {"Ctrl-Z at the start",
       "\x1A"
       "C:\\REL\r\n",
       "C:\\START", ""},
      {"empty file", "", "C:\\START", ""},
      {"lines over 255 are cut, the rest skipped", long300 + "\r\nD:\\VL\r\n",
       std::string(255, 'A'), "D:\\VL"},
  };
  for (const auto& c : cases) {
    TempDrive drive;
    drive.Write("VELOMAR.INS", c.file);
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

// The file is never rewritten in place: new content takes the old file's place whole, and a
// file that already holds the two directories is not touched at all.
TEST(RememberedDirs, SaveReplacesTheFileWholeOrLeavesItAlone) {
  TempDrive drive;
  Installer.ReleaseDir = "C:\\REL";
  Installer.InstallDir = "C:\\VL";
  SaveRememberedDirs();
  EXPECT_EQ(drive.Read("VELOMAR.INS"), "C:\\REL\r\nC:\\VL\r\n");
  EXPECT_FALSE(drive.Exists("VELOMAR.IN$")) << "nothing pending is left";

  struct stat before = {};
  ASSERT_EQ(stat(drive.Path("VELOMAR.INS").c_str(), &before), 0);
  SaveRememberedDirs();
  struct stat after = {};
  ASSERT_EQ(stat(drive.Path("VELOMAR.INS").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same content leaves the file as it is";

  Installer.InstallDir = "D:\\OTHER";
  SaveRememberedDirs();
  ASSERT_EQ(stat(drive.Path("VELOMAR.INS").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "new content is a new file, not the old one rewritten";
  EXPECT_EQ(drive.Read("VELOMAR.INS"), "C:\\REL\r\nD:\\OTHER\r\n");
  EXPECT_FALSE(drive.Exists("VELOMAR.IN$"));
}

// A file that reads as the two directories but holds more than the installer writes (a Ctrl-Z
// after them, a line longer than 255 characters) is written anew, so that what is saved is
// exactly the two lines.
TEST(RememberedDirs, SaveRewritesAFileThatOnlyReadsAlike) {
  const std::string long300(300, 'A');
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"a Ctrl-Z after the lines", "C:\\REL\r\nC:\\VL\r\n\x1A"},
      {"a line cut at 255", long300 + "\r\nC:\\VL\r\n"},
  };
  for (const auto& c : cases) {
    TempDrive drive;
    drive.Write("VELOMAR.INS", c.file);
    LoadRememberedDirs();
    const std::string release = Str(Installer.ReleaseDir);
    SaveRememberedDirs();
    EXPECT_EQ(drive.Read("VELOMAR.INS"), release + "\r\nC:\\VL\r\n") << c.name;
  }
}

// A read-only file cannot be replaced; it stays as it is, and so does nothing pending.
TEST(RememberedDirs, AFileThatCannotBeReplacedStays) {
  TempDrive drive;
  drive.Write("VELOMAR.INS", "C:\\OLD\r\nC:\\OLD\r\n");
  chmod(drive.Path("VELOMAR.INS").c_str(), 0444);
  Installer.ReleaseDir = "C:\\REL";
  Installer.InstallDir = "C:\\VL";
  SaveRememberedDirs();
  EXPECT_EQ(drive.Read("VELOMAR.INS"), "C:\\OLD\r\nC:\\OLD\r\n");
  EXPECT_FALSE(drive.Exists("VELOMAR.IN$"));
}

// A run cut between putting the old file away and the new one in its place leaves only the
// pending file; the next start takes it when it is whole, and never a part-written one.
TEST(RememberedDirs, LoadTakesAWholePendingFileWhereTheFileIsMissing) {
  const LoadCase cases[] = {
      {"whole", "C:\\REL\r\nD:\\VL\r\n", "C:\\REL", "D:\\VL"},
      {"empty lines, whole", "\r\n\r\n", "", ""},
      {"cut after the first line", "C:\\REL\r\n", "C:\\START", "X"},
      {"cut in the second line", "C:\\REL\r\nD:\\V", "C:\\START", "X"},
      {"cut between CR and LF", "C:\\REL\r\nD:\\VL\r", "C:\\START", "X"},
      {"zeros where the data never came", std::string(16, '\0'), "C:\\START", "X"},
      {"more after the two lines", std::string("C:\\REL\r\nD:\\VL\r\n\0\0", 16), "C:\\START", "X"},
      {"empty", "", "C:\\START", "X"},
  };
  for (const auto& c : cases) {
    TempDrive drive;
    drive.Write("VELOMAR.IN$", c.file);
    EXPECT_EQ(LoadOver({"C:\\START", "X"}), Dirs(c.releaseDir, c.installDir)) << c.name;
  }
  TempDrive drive;
  drive.Write("VELOMAR.INS", "C:\\KEPT\r\n");
  drive.Write("VELOMAR.IN$", "C:\\REL\r\nD:\\VL\r\n");
  EXPECT_EQ(LoadOver({"C:\\START", "X"}), Dirs("C:\\KEPT", "X"))
      << "beside the file itself, a pending one is a write that never finished";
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
