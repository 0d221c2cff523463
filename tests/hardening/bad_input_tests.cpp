// Input that a user or a damaged release may bring, each answered with the documented behaviour
// or a clear message, never a crash: a trailer whose entries overlap, install directories with
// ".." past the drive's root, host folders whose names are not 8.3, hold a blank or are not
// ASCII, and remembered directories of 255 characters and more.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "payload/release_layout.h"
#include "support/built_programs.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

void PutNumber(std::string& file, int32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}

TEST(BadInput, ATrailerWhoseEntriesOverlapIsExtractedAsItSaysWithTheGaugeInItsBox) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  std::string release = s.Read("INSTALL/VL2208SL.EXE");
  const auto total = static_cast<int32_t>(release.size());
  // Entry 19 covers every stored byte, entry 2 lies on top of entry 1: more bytes are written
  // than the file holds. (The trailer reads as stored: its keys lie in zero fill.)
  PutNumber(release, kOffsetField + 4 * 18, kHeaderAreaLength);
  PutNumber(release, kSizeField + 4 * 18, total - kHeaderAreaLength);
  PutNumber(release, kOffsetField + 4 * 1, kHeaderAreaLength);
  s.Write("INSTALL/VL2208SL.EXE", release);
  const ToolRun listed = RunReleaseTool({"list", s.Path("INSTALL/VL2208SL.EXE")});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;

  const InstallerRun run = s.Run("Enter\n\"agree\" Enter\nEsc\n\"C:\\\\VELOMAR\" F10\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const uint8_t key19 = static_cast<uint8_t>(release[EntryKeyPosition(19) - 1]);
  std::string expected = release.substr(kHeaderAreaLength);
  for (char& c : expected) c = static_cast<char>(c ^ key19);
  EXPECT_TRUE(s.Read("VELOMAR/VLHELP.TXT") == expected);
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  for (int column = 12; column < 69; ++column) EXPECT_EQ(last->AttrAt(15, column), 0x70);
  EXPECT_NE(last->AttrAt(15, 69), 0x70) << "the gauge ran into its frame";
  EXPECT_EQ(last->CharAt(15, 70), 0xB3) << last->Picture();
}

TEST(BadInput, DotsPastTheDrivesRootStayOnTheDrive) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  const std::string outside = fs::path(s.Drive()).parent_path().string();
  const std::vector<std::string> besides = FolderNames(outside);
  const InstallerRun run = s.Run(
      "Enter\n\"agree\" Enter\n\"C:\\\\..\\\\..\\\\INSTALL\" F10\n"
      "\"C:\\\\..\\\\..\\\\..\\\\VELOMAR\" F10\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectProductInstalled(s.Path("VELOMAR"));
  EXPECT_EQ(FolderNames(outside), besides) << "something was made beside the drive";
  EXPECT_EQ(s.Read("VELOMAR/VELOMAR.INS"), "C:\\..\\..\\INSTALL\r\nC:\\..\\..\\..\\VELOMAR\r\n");
}

TEST(BadInput, HostFoldersThatAreNot83OrNotAscii) {
  SKIP_UNLESS_BUILT();
  {
    SCOPED_TRACE("an install directory longer than 8.3, made cut to 8.3 as DOS makes it");
    Scenario s;
    const InstallerRun run = s.Run(FreshInstallKeys("C:\\VELOMAR-INSTALLATION.2208"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectProductInstalled(s.Path("VELOMAR-.220"));
    EXPECT_EQ(FolderNames(s.Drive()), (std::vector<std::string>{"INSTALL", "VELOMAR-.220"}));
  }
  {
    SCOPED_TRACE("a release folder whose name is not ASCII");
    Scenario s;
    s.CopyRelease(
        "T\xC3\xA9l\xC3\xA9"
        "chargements");
    const InstallerRun run = s.Run(FreshInstallKeys(),
                                   "T\xC3\xA9l\xC3\xA9"
                                   "chargements");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectProductInstalled(s.Path("VELOMAR"));
  }
  {
    SCOPED_TRACE("a release folder with a blank in its name: refused in one line");
    Scenario s;
    s.CopyRelease("My Downloads");
    const auto tree = SnapshotTree(s.Drive());
    const InstallerRun run = s.Run(FreshInstallKeys(), "My Downloads");
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_NE(run.err.find("has a name DOS cannot use"), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotTree(s.Drive()) == tree);
  }
  {
    SCOPED_TRACE("an install directory typed with a blank cannot be created");
    Scenario s;
    const InstallerRun run =
        s.Run("Enter\n\"agree\" Enter\nEsc\n\"C:\\\\PROGRAM FILES\" F10\nEsc\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto waits = WaitScreens(run.screens);
    ASSERT_FALSE(waits.empty()) << run.screensError;
    EXPECT_EQ(MessageOf(*waits.back()),
              Padded("ERROR: \"C:\\PROGRAM FILES\" cannot be created", 72));
    EXPECT_FALSE(s.Exists("PROGRAM FILES"));
  }
}

TEST(BadInput, RememberedDirectoriesOf255CharactersAndMore) {
  SKIP_UNLESS_BUILT();
  for (const size_t length : {255u, 300u}) {
    SCOPED_TRACE(length);
    Scenario s;
    const std::string release = "C:\\INSTALL\\" + std::string(length - 11, 'R');
    const std::string install = "C:\\" + std::string(length - 3, 'I');
    s.Write("INSTALL/VELOMAR.INS", release + "\r\n" + install + "\r\n");
    const InstallerRun run = s.Run("Enter\n\"agree\" Enter\nEsc\nF10\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both fields showed the first 56 characters; the install directory was made from them, its
    // name cut to 8.3 as DOS cuts it.
    const std::string typed = "C:\\" + std::string(53, 'I');
    ExpectProductInstalled(s.Path("IIIIIIII"));
    EXPECT_EQ(s.Read("IIIIIIII/VELOMAR.INS"), release.substr(0, 56) + "\r\n" + typed + "\r\n");
  }
}

// Everything of a tree that a change through a link could touch.
std::string DigestOf(const std::string& folder) {
  std::string digest;
  for (const auto& [name, entry] : SnapshotTree(folder)) {
    digest += name + " " + std::to_string(entry.mode) + " " + std::to_string(entry.modified) + " " +
              entry.bytes + "\n";
  }
  return digest;
}

TEST(BadInput, LinksInTheInstallFolderCarryNothingOutOfIt) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  const std::string outside = fs::path(s.Drive()).parent_path().string() + "/outside";
  fs::create_directories(outside);
  for (const char* name : {"HELP.TXT", "X00.EXE", "INS.TXT", "RO.VLA"}) {
    std::ofstream(outside + "/" + name) << "the user's own " << name;
  }
  fs::permissions(outside + "/RO.VLA", fs::perms::owner_write, fs::perm_options::remove);
  s.Write("KEEP/RO.DAT", "kept");
  s.MakeReadOnly("KEEP/RO.DAT");
  // An earlier installation (VL.EXE), so that the upgrade removes DATA\*.VL? too.
  s.Write("VELOMAR/VL.EXE", "old VL");
  fs::create_directories(s.Path("VELOMAR/DATA"));
  fs::create_hard_link(outside + "/HELP.TXT", s.Path("VELOMAR/VLHELP.TXT"));
  fs::create_symlink(outside + "/X00.EXE", s.Path("VELOMAR/X00.EXE"));
  fs::create_symlink(outside + "/INS.TXT", s.Path("VELOMAR/VELOMAR.INS"));
  fs::create_symlink("../../KEEP/RO.DAT", s.Path("VELOMAR/DATA/OLD.VLA"));
  fs::create_hard_link(outside + "/RO.VLA", s.Path("VELOMAR/DATA/HARD.VLB"));
  const std::string outsideBefore = DigestOf(outside);
  const std::string keepBefore = DigestOf(s.Path("KEEP"));

  const InstallerRun run = s.Run(FreshInstallKeys());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectProductInstalled(s.Path("VELOMAR"));
  EXPECT_EQ(DigestOf(outside), outsideBefore);
  EXPECT_EQ(DigestOf(s.Path("KEEP")), keepBefore);
  EXPECT_EQ(fs::hard_link_count(s.Path("VELOMAR/VLHELP.TXT")), 1u);
  EXPECT_FALSE(fs::is_symlink(s.Path("VELOMAR/X00.EXE")));
  EXPECT_FALSE(fs::is_symlink(s.Path("VELOMAR/VELOMAR.INS")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(s.Path("VELOMAR/DATA/OLD.VLA"))));
  EXPECT_FALSE(fs::exists(s.Path("VELOMAR/DATA/HARD.VLB")));
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  EXPECT_NE(last->Picture().find("Upgrade to 2208 is complete."), std::string::npos)
      << last->Picture();
}

TEST(BadInput, AReleaseOf2GiBOrMoreIsRefusedAsInvalid) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  // A release made 2 GiB + 4 KB long (sparse) whose trailer records the largest length DOS
  // could hold: no directory entry shows that length, so start-up refuses it.
  std::string release = s.Read("INSTALL/VL2208SL.EXE");
  PutNumber(release, kTotalLengthField, INT32_MAX);
  s.Write("INSTALL/VL2208SL.EXE", release);
  ASSERT_EQ(truncate(s.Path("INSTALL/VL2208SL.EXE").c_str(), (off_t{1} << 31) + 4096), 0);
  const InstallerRun run = s.Run(FreshInstallKeys());
  EXPECT_EQ(run.exitCode, 200) << run.err;
  EXPECT_EQ(run.out, "Release file invalid\n");
  EXPECT_FALSE(s.Exists("VELOMAR"));
}

}  // namespace
