// The real release file in tmux, set up as the demo does: a fresh install and then an upgrade
// typed with send-keys, each leaving its final screen on the terminal for the shell that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/scenario_setup.h"
#include "support/tmux.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;

// Types the keys of a whole run, each once the screen it is meant for is shown (keys typed before
// a screen appears are discarded by it).
void Answer(Tmux& tmux, const std::string& installDir) {
  ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << tmux.Capture();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Type \"AGREE\" if you understand")) << tmux.Capture();
  tmux.SendText("agree");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("DIRECTORY CONTAINING RELEASE")) << tmux.Capture();
  tmux.SendKeys({"F10"});
  ASSERT_TRUE(tmux.WaitFor("DIRECTORY TO INSTALL VELOMAR")) << tmux.Capture();
  if (!installDir.empty()) tmux.SendText(installDir);
  tmux.SendKeys({"F10"});
}

// The lines the installer adds below its last screen: where the files are and how to run them,
// with the folder of drive C: as DOSBox's C:, as it was for the installer.
std::string WhereInstalled(const Scenario& s) {
  return "Velomar 2208 is installed in " + s.Path("VELOMAR") + ".\nTo run it: dosbox " + s.Drive() +
         " -c 'cd \\VELOMAR' -c vl";
}

// The final screen stays: nothing scrolled (the hint line is still on top), the frame's bottom
// edge and the gauge are there; where the installer left the cursor (line 23) comes the line
// that says where the files are, then the one line that the command printed, then the shell's
// prompt. The pane has lines more than 25, as the path of a test's folder is long.
void ExpectFinalScreenLeft(Tmux& tmux, const std::string& where, const std::string& marker) {
  const std::string pane = tmux.Capture();
  EXPECT_EQ(pane.rfind("INSTALLATION: Please wait!", 0), 0u) << pane;
  EXPECT_NE(pane.find("INSTALLATION PROGRESS"), std::string::npos) << pane;
  EXPECT_NE(pane.find("└──────"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\n" + where + "\n" + marker + "\n$"), std::string::npos) << pane;
  size_t whereRows = 0;
  for (size_t at = 0; at <= where.size();) {
    const size_t end = std::min(where.find('\n', at), where.size());
    whereRows += (end - at + 79) / 80;
    at = end + 1;
  }
  EXPECT_EQ(tmux.Format("#{cursor_y}"), std::to_string(22 + whereRows + 1)) << pane;
  EXPECT_EQ(tmux.Format("#{cursor_x}"), "2") << pane;
}

TEST(TerminalInstall, FreshInstallThenUpgradeWithTheRealReleaseFile) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  SKIP_UNLESS_BUILT({kInstallerProgram});
  Scenario s;
  // The release is started from where the archive was unpacked; the installer sits beside it.
  fs::create_symlink(kBin + "/velomar-install", s.Path("INSTALL/velomar-install"));
  // No home folder to write paths under with "~".
  Tmux tmux(80, 28, "tmux-256color",
            {"VELOMAR_DRIVE_C=" + s.Drive(), "COMSPEC=" + s.Comspec(), "HOME=/"});
  ASSERT_TRUE(tmux.started()) << "the shell in tmux did not start";

  tmux.Type("cd " + s.Path("INSTALL") + " && ./VL2208SL.EXE; echo FRESH=$?");
  ASSERT_NO_FATAL_FAILURE(Answer(tmux, "C:\\VELOMAR"));
  ASSERT_TRUE(tmux.WaitFor("FRESH=0\n$")) << tmux.Capture();
  ExpectFinalScreenLeft(tmux, WhereInstalled(s), "FRESH=0");
  EXPECT_NE(tmux.Capture().find("The software is being installed."), std::string::npos);
  ExpectProductInstalled(s.Path("VELOMAR"));

  tmux.Type("./VL2208SL.EXE; echo UPGRADE=$?");
  ASSERT_NO_FATAL_FAILURE(Answer(tmux, ""));  // the install directory is remembered
  ASSERT_TRUE(tmux.WaitFor("UPGRADE=0\n$")) << tmux.Capture();
  ExpectFinalScreenLeft(tmux, WhereInstalled(s), "UPGRADE=0");
  const std::string pane = tmux.Capture();
  EXPECT_NE(pane.find("The software is being upgraded to version 2208."), std::string::npos);
  EXPECT_NE(pane.find("\nUpgrade to 2208 is complete.  Type \"VL\" to run Velomar.\n" +
                      WhereInstalled(s) + "\nUPGRADE=0"),
            std::string::npos)
      << pane;
  // VL alone in a colour of its own.
  EXPECT_TRUE(std::regex_search(tmux.Capture(true),
                                std::regex("Type \"\x1b\\[[0-9;]*mVL\x1b\\[[0-9;]*m\" to run")))
      << tmux.Capture(true);
  ExpectProductInstalled(s.Path("VELOMAR"));
  EXPECT_TRUE(s.Exists("VELOMAR/OLD-CFG.ZIP")) << "the backup ran";
  EXPECT_EQ(s.Read("VELOMAR/VELOMAR.AUT"), "Velomar configuration export\r\n");
}

// On an 80x25 terminal the lines after an installation and the shell's prompt fit below the
// final screen, which never scrolls, whatever the paths' lengths: under the home folder they are
// written with "~", and what would not fit is left out.
TEST(TerminalInstall, TheLinesAfterAnInstallationLeaveTheFinalScreenInPlace) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  SKIP_UNLESS_BUILT({kInstallerProgram});
  const struct {
    const char* name;
    bool defaultDrive;               // C: the home folder's drive_c, or a folder of a long name
    std::vector<std::string> lines;  // from row 22, then the prompt
  } cases[] = {
      {"drive C: in the home folder",
       true,
       {"Velomar 2208 is installed in ~/.local/share/velomar/drive_c/VELOMAR.",
        "To run it: dosbox ~/.local/share/velomar/drive_c -c 'cd \\VELOMAR' -c vl"}},
      {"a drive folder of a very long name",
       false,
       {"Velomar 2208 is installed; its folder's name is too long to show here."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    const std::string home = s.Path("HOME");
    std::string drive = home + "/.local/share/velomar/drive_c";
    if (!c.defaultDrive) drive = s.Path(std::string(120, 'd')) + "/" + std::string(120, 'e');
    fs::create_directories(drive);
    fs::copy(s.Path("INSTALL"), drive + "/INSTALL", fs::copy_options::recursive);
    fs::create_symlink(kBin + "/velomar-install", drive + "/INSTALL/velomar-install");
    std::vector<std::string> environment = {"HOME=" + home};
    if (!c.defaultDrive) environment.push_back("VELOMAR_DRIVE_C=" + drive);
    Tmux tmux(80, 25, "tmux-256color", environment);
    ASSERT_TRUE(tmux.started());
    tmux.Type("cd " + drive + "/INSTALL && ./VL2208SL.EXE");
    ASSERT_NO_FATAL_FAILURE(Answer(tmux, "C:\\VELOMAR"));
    ASSERT_TRUE(tmux.WaitFor("installed")) << tmux.Capture();
    ASSERT_TRUE(tmux.WaitFor("\n$")) << tmux.Capture();
    const std::vector<std::string> rows = tmux.Lines();
    ASSERT_EQ(rows.size(), 25u) << tmux.Capture();
    EXPECT_EQ(rows[0].rfind("INSTALLATION: Please wait!", 0), 0u)
        << "row 0 stays " << tmux.Capture();
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(rows[22 + i], c.lines[i]) << tmux.Capture();
    EXPECT_EQ(rows[22 + c.lines.size()], "$") << "the prompt after them " << tmux.Capture();
    ExpectProductInstalled(drive + "/VELOMAR");
  }
}

// Each terminal type either runs the installer with nothing of its terminfo strings showing as
// text (vt100 and vt102 have delays in theirs), or, when it cannot move the cursor, is refused in
// one line before the release is read: here the release is cut short, so reading it would end
// in "Release file invalid" instead.
TEST(TerminalInstall, EachTerminalTypeRunsCleanlyOrIsRefusedAtOnce) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  SKIP_UNLESS_BUILT({kInstallerProgram});
  for (const char* term : {"vt100", "vt102", "linux", "screen", "xterm-256color"}) {
    SCOPED_TRACE(term);
    Scenario s;
    fs::create_symlink(kBin + "/velomar-install", s.Path("INSTALL/velomar-install"));
    Tmux tmux(80, 25, term, {"VELOMAR_DRIVE_C=" + s.Drive()});
    ASSERT_TRUE(tmux.started());
    tmux.Type("cd " + s.Path("INSTALL") + " && ./VL2208SL.EXE; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("Press any key to begin installation procedure")) << tmux.Capture();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("Type \"AGREE\" if you understand")) << tmux.Capture();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitFor("Velomar installation cancelled.\nEXIT=0\n$")) << tmux.Capture();
    EXPECT_EQ(tmux.Capture().find("$<"), std::string::npos) << tmux.Capture();
  }
  {
    // A terminal smaller than 80x25 waits for the user only once the screens begin: start-up's
    // refusals come first, in their one line.
    SCOPED_TRACE("80x24");
    Scenario s;
    fs::create_symlink(kBin + "/velomar-install", s.Path("INSTALL/velomar-install"));
    const std::string release = s.Read("INSTALL/VL2208SL.EXE");
    s.Write("INSTALL/CUT.EXE", release.substr(0, release.size() - 1));
    fs::permissions(s.Path("INSTALL/CUT.EXE"), fs::perms::owner_all);
    Tmux tmux(80, 24, "tmux-256color", {"VELOMAR_DRIVE_C=" + s.Drive()});
    ASSERT_TRUE(tmux.started());
    tmux.Type("cd " + s.Path("INSTALL") + " && ./CUT.EXE; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("\nEXIT=")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("\nRelease file invalid\nEXIT=200\n"), std::string::npos)
        << tmux.Capture();
  }
  {
    SCOPED_TRACE("dumb");
    Scenario s;
    fs::create_symlink(kBin + "/velomar-install", s.Path("INSTALL/velomar-install"));
    const std::string release = s.Read("INSTALL/VL2208SL.EXE");
    s.Write("INSTALL/CUT.EXE", release.substr(0, release.size() - 1));
    fs::permissions(s.Path("INSTALL/CUT.EXE"), fs::perms::owner_all);
    const auto before = SnapshotTree(s.Drive());
    Tmux tmux(80, 25, "dumb", {"VELOMAR_DRIVE_C=" + s.Drive()});
    ASSERT_TRUE(tmux.started());
    tmux.Type("cd " + s.Path("INSTALL") + " && ./CUT.EXE; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("\nEXIT=")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("velomar-install needs a terminal that can move the cursor (the "
                                  "terminal type \"dumb\" cannot)\nEXIT=200\n"),
              std::string::npos)
        << tmux.Capture();
    EXPECT_TRUE(SnapshotTree(s.Drive()) == before) << "nothing written";
  }
}

}  // namespace
