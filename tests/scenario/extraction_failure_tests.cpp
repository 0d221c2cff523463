// Installations whose files do not all come out whole: a read-only file of the same name in the
// install directory, and an install drive that fills up. The final screen names each such file,
// nothing says the installation is complete, no keys are left for the command interpreter, the
// exit code is 200 and the release file stays so that the installation can be repeated.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "payload/release_layout.h"
#include "support/built_programs.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

// The product names that the screen's last five rows hold, as whole words of a row: a name
// broken at the end of a row does not count.
std::set<std::string> NamedOnScreen(const ScreenDump& screen) {
  std::set<std::string> words;
  for (int row = 20; row < 25; ++row) {
    const std::string text = screen.Row(row);
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find(' ', at);
      const std::string word = text.substr(at, end == std::string::npos ? end : end - at);
      for (int entry = 1; entry <= kEntryCount; ++entry)
        if (word == BuiltInFileName(entry)) words.insert(word);
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  return words;
}

bool Whole(const std::string& folder, int entry) {
  const std::vector<uint8_t> bytes = ReadHostFile(folder + "/" + BuiltInFileName(entry));
  return std::string(bytes.begin(), bytes.end()) == ExpectedProductFile(entry) &&
         fs::exists(folder + "/" + BuiltInFileName(entry));
}

void MakeWritable(const std::string& path) {
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST(ExtractionFailure, ReadOnlyFilesOfTheSameNameAreNamedAndTheInstallationCanBeRepeated) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  s.CopyRelease("VELOMAR");
  const std::set<std::string> readOnly = {"VL-LIC.TXT", "VLHELP.IDX"};
  for (const std::string& name : readOnly) {
    s.Write("VELOMAR/" + name, "the user's own");
    s.MakeReadOnly("VELOMAR/" + name);
  }
  const InProcessRun run =
      RunInProcess(s.Path("VELOMAR/VL2208SL.EXE"), s.Path("VELOMAR"), FreshInstallKeys(),
                   {{"VELOMAR_DRIVE_C", s.Drive()}, {"VELOMAR_SCREENS", ""}});
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.exitCode, 200);
  EXPECT_TRUE(run.keyboard.empty()) << "nothing is typed for the command interpreter";
  ASSERT_FALSE(run.screens.empty());
  const ScreenDump& last = run.screens.back();
  EXPECT_EQ(NamedOnScreen(last), readOnly) << last.Picture();
  for (const std::string& name : readOnly)
    EXPECT_EQ(s.Read("VELOMAR/" + name), "the user's own") << name;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    if (readOnly.count(BuiltInFileName(entry)) != 0) continue;
    EXPECT_TRUE(Whole(s.Path("VELOMAR"), entry)) << BuiltInFileName(entry);
  }
  ASSERT_TRUE(s.Exists("VELOMAR/VL2208SL.EXE")) << "the release file is kept";

  // Once the user has made the files writable, the same release installs.
  for (const std::string& name : readOnly) MakeWritable(s.Path("VELOMAR/" + name));
  const InstallerRun again = s.Run(RepeatInstallKeys(), "VELOMAR");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  ExpectProductInstalled(s.Path("VELOMAR"));
  EXPECT_FALSE(s.Exists("VELOMAR/VL2208SL.EXE"));
}

TEST(ExtractionFailure, AnUpgradeOverAReadOnlyProgramIsNotReportedComplete) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  s.Write("VELOMAR/VL.EXE", "old program");
  s.MakeReadOnly("VELOMAR/VL.EXE");  // a plain delete leaves it
  const InstallerRun run = s.Run(RepeatInstallKeys());
  EXPECT_EQ(run.exitCode, 200) << run.err;
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  EXPECT_EQ(NamedOnScreen(*last), std::set<std::string>{"VL.EXE"}) << last->Picture();
  EXPECT_FALSE(last->Contains("Upgrade to 2208 is complete.")) << last->Picture();
  EXPECT_EQ(s.Read("VELOMAR/VL.EXE"), "old program");
  for (int entry = 2; entry <= kEntryCount; ++entry)
    EXPECT_TRUE(Whole(s.Path("VELOMAR"), entry)) << BuiltInFileName(entry);
}

TEST(ExtractionFailure, AFullInstallDriveNamesEveryFileThatDidNotFit) {
  SKIP_UNLESS_BUILT();
  FullInstallDrive d;
  if (!d.mounted()) GTEST_SKIP() << d.why();
  const std::string& folder = d.folder();
  Scenario s;
  ASSERT_GE(d.Room(), s.ReleaseLength() + 65536) << "the free-space rule must pass";

  const InstallerRun run = d.Install(s);
  EXPECT_EQ(run.exitCode, 200) << run.err;
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  std::set<std::string> broken;
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (!Whole(folder, entry)) broken.insert(BuiltInFileName(entry));
  ASSERT_FALSE(broken.empty()) << "the drive was meant to fill up";
  ASSERT_LT(broken.size(), 20u) << "some files were meant to fit";
  EXPECT_EQ(NamedOnScreen(*last), broken) << last->Picture();
  EXPECT_NE(last->shape, 0x0900) << "the cursor is not left hidden as after a completed install";
}

}  // namespace
