// The two directory prompts in whole runs of the real release: what each edit leaves in the field,
// the keys that only normalise it, F10 on directories that exist, can be made or cannot, the
// archive that is not found, keys typed ahead and a remembered directory too long for the field.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

const char kReleaseLabel[] = "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE";
const char kInstallLabel[] = "DIRECTORY TO INSTALL VELOMAR";

// Title and terms: the next wait is the release prompt.
std::string ToReleasePrompt() {
  return "Enter\n" + Typed("agree") + " Enter\n";
}
// The release prompt skipped with Esc: the next wait is the install prompt.
std::string ToInstallPrompt() {
  return ToReleasePrompt() + "Esc\n";
}

bool ShowsPrompt(const ScreenDump& screen, const char* label) {
  return screen.TextAt(15, 11, static_cast<int>(std::string(label).size())) == label;
}

// A message written on the message line: all 72 cells in the bright attribute.
void ExpectBrightMessage(const ScreenDump& screen) {
  EXPECT_EQ(screen.AttrAt(21, 5), 0x0E);
  EXPECT_EQ(screen.AttrAt(21, 76), 0x0E);
}

TEST(DirectoryPrompts, EachEditIsNormalised) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* typed;
    const char* field;
  } cases[] = {
      {"c:\\inst\\", "C:\\INST"},      // upper case, one trailing backslash removed
      {"C:\\INST_", "C:\\INST"},       // a trailing underscore counts as a blank
      {"C:\\INST\\_ _ ", "C:\\INST"},  // blanks and underscores, then the backslash
      {"c:\\inst\\\\", "C:\\INST\\"},  // of two trailing backslashes one stays
      {"C:\\", "C:"},                  // a drive's root
      {"C:\\A_B", "C:\\A_B"},          // an underscore inside stays
      {"  ", ""},                      // only blanks
      {"\\", ""},                      // only a backslash
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Scenario s;
    const InstallerRun run = s.Run(ToInstallPrompt() + Typed(c.typed) + " Enter\nEsc\n");
    EXPECT_EQ(run.exitCode, 0);
    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 5u) << run.screensError;
    EXPECT_TRUE(ShowsPrompt(*waits[4], kInstallLabel)) << "Enter keeps the prompt";
    EXPECT_EQ(FieldOf(*waits[4]), Padded(c.field, 56));
    EXPECT_EQ(MessageOf(*waits[4]), Padded("", 72));
  }
}

// What each prompt says above its box, rows 6 to 11 from column 5 in the label's attribute: the
// release prompt explains the integrity test and names the archive, the install prompt has one
// line.
TEST(DirectoryPrompts, EachPromptExplainsItselfAboveTheBox) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* label;
    int wait;
    const char* rows[6];
  } cases[] = {
      {kReleaseLabel,
       2,
       {"The integrity test verifies that the release file that you are about",
        "to install is unmodified and in its original form.  This ensures that",
        "the software is distributed exactly as the author intended.  If this",
        "test fails, you may continue with the installation, but it will not",
        "certified as an official release and we ask that you not distribute",
        "VL2208SL.ZIP further."}},
      {kInstallLabel,
       3,
       {"Velomar will be installed in the specified directory.", "", "", "", "", ""}},
  };
  Scenario s;
  const InstallerRun run = s.Run(ToInstallPrompt() + "Esc\n");
  EXPECT_EQ(run.exitCode, 0);
  const auto waits = WaitScreens(run.screens);
  ASSERT_EQ(waits.size(), 4u) << run.screensError;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ScreenDump& screen = *waits[c.wait];
    ASSERT_TRUE(ShowsPrompt(screen, c.label)) << screen.Picture();
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(screen.TextAt(6 + i, 5, 72), Padded(c.rows[i], 72)) << "row " << 6 + i;
      if (c.rows[i][0] != 0) {
        EXPECT_EQ(screen.AttrAt(6 + i, 5), screen.AttrAt(15, 11)) << "row " << 6 + i;
      }
    }
  }
}

TEST(DirectoryPrompts, EscAtTheReleasePromptLeavesItsDirectoryNormalisedToo) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  s.Write("INSTALL/VELOMAR.INS", "\r\n\r\n");
  // The failed F10 at the install prompt writes VELOMAR.INS, then Esc cancels.
  const InstallerRun run = s.Run(ToReleasePrompt() + Typed("c:\\elsewhere\\_") + " Esc\n" +
                                 Typed("C:\\MISSING\\SUB") + " F10\nEsc\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), "C:\\ELSEWHERE\r\nC:\\MISSING\\SUB\r\n");
}

TEST(DirectoryPrompts, EveryEndingKeyButEscAndF10OnlyNormalisesAtEitherPrompt) {
  SKIP_UNLESS_BUILT();
  const std::vector<std::string> keys = {"Enter", "Ctrl-N", "Ctrl-Y", "F1",  "F2", "F3",
                                         "F4",    "F5",     "F6",     "F7",  "F8", "F9",
                                         "Up",    "Down",   "PgUp",   "PgDn"};
  const struct {
    const char* label;
    std::string before;  // the keys that reach the prompt
    size_t firstWait;    // the prompt's first wait
  } prompts[] = {
      {kReleaseLabel, ToReleasePrompt(), 2},
      {kInstallLabel, ToInstallPrompt(), 3},
  };
  for (const auto& prompt : prompts) {
    SCOPED_TRACE(prompt.label);
    Scenario s;
    s.Write("INSTALL/VELOMAR.INS", "\r\n\r\n");  // both fields start empty
    // One edit per key, each typing over the last: "a:\x\_" then Enter, "b:\x\_" then Ctrl-N...
    std::string script = prompt.before;
    for (size_t i = 0; i < keys.size(); ++i)
      script +=
          Typed(std::string(1, static_cast<char>('a' + i)) + ":\\x\\_") + " " + keys[i] + "\n";
    const InstallerRun run = s.Run(script + "Esc\nEsc\n");
    EXPECT_EQ(run.exitCode, 0);
    const auto waits = WaitScreens(run.screens);
    ASSERT_GE(waits.size(), prompt.firstWait + keys.size() + 1) << run.screensError;
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(keys[i]);
      const ScreenDump& after = *waits[prompt.firstWait + 1 + i];
      EXPECT_TRUE(ShowsPrompt(after, prompt.label)) << after.Picture();
      EXPECT_EQ(FieldOf(after), Padded(std::string(1, static_cast<char>('A' + i)) + ":\\X", 56));
      EXPECT_EQ(MessageOf(after), Padded("", 72));
    }
  }
}

TEST(DirectoryPrompts, F10AtTheInstallPromptCreatesOneLevelOrSaysItCannot) {
  SKIP_UNLESS_BUILT();
  struct Case {
    const char* name;
    std::function<void(const Scenario&)> setUp;
    std::string typed;        // into the empty field; nothing typed when empty
    std::string message;      // the error shown, or empty when the prompt ends
    std::string installedIn;  // where the files go when it ends (a folder of C:)
    std::string remembered;   // line 2 of VELOMAR.INS in the start directory
  };
  const auto readOnlyProbe = [](const std::string& folder) {
    return [folder](const Scenario& s) {
      s.Write(folder + "TE$T.$$$", "");
      s.MakeReadOnly(folder + "TE$T.$$$");
    };
  };
  const Case cases[] = {
      {"an existing directory", [](const Scenario& s) { s.Write("EXIST/USER.TXT", "kept"); },
       "C:\\EXIST", "", "EXIST", "C:\\EXIST"},
      {"a missing directory whose parent exists", nullptr, "c:\\new\\", "", "NEW", "C:\\NEW"},
      {"two levels below a missing one", nullptr, "C:\\MISSING\\SUB",
       "ERROR: \"C:\\MISSING\\SUB\" cannot be created", "", "C:\\MISSING\\SUB"},
      {"a read-only probe file", readOnlyProbe("RO/"), "C:\\RO",
       "ERROR: \"C:\\RO\" cannot be created", "", "C:\\RO"},
      {"an empty field probes the root", readOnlyProbe(""), "", "ERROR: \"\" cannot be created", "",
       ""},
      // The probe at the root passes and no directory is entered: the start directory it is.
      {"an empty field installs into the start directory", readOnlyProbe("INSTALL/"), "", "",
       "INSTALL", ""},
      {"a drive's root only selects the drive", nullptr, "C:\\", "", "INSTALL", "C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    if (c.setUp) c.setUp(s);
    const std::string edit = c.typed.empty() ? "F10" : Typed(c.typed) + " F10";
    const InstallerRun run = s.Run(ToInstallPrompt() + edit + "\nEsc\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), "C:\\INSTALL\r\n" + c.remembered + "\r\n");
    const auto waits = WaitScreens(run.screens);
    if (c.message.empty()) {
      EXPECT_EQ(waits.size(), 4u) << "F10 ended the prompt";
      ExpectProductInstalled(s.Path(c.installedIn));
      if (s.Exists("EXIST")) {
        EXPECT_EQ(s.Read("EXIST/USER.TXT"), "kept");
      }
      continue;
    }
    ASSERT_EQ(waits.size(), 5u) << run.screensError;
    EXPECT_TRUE(ShowsPrompt(*waits[4], kInstallLabel));
    EXPECT_EQ(MessageOf(*waits[4]), Padded(c.message, 72));
    ExpectBrightMessage(*waits[4]);
    EXPECT_FALSE(s.Exists("VL.EXE") || s.Exists("INSTALL/VL.EXE")) << "nothing extracted";
  }
}

// After an F10 that fails, the next one starts again from the directory the installer was
// started from: VELOMAR.INS goes there and a relative path resolves from there, whichever drive
// and directory the failed attempt left current.
TEST(DirectoryPrompts, AFailedF10GoesBackToTheStartDirectory) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* name;
    const char* failed;     // typed first; it cannot be created, or its probe fails
    const char* then;       // typed over it, from the field's first cell
    int deletes;            // then Del as often, to clear the rest of the first text
    const char* installed;  // where the files go (a folder of C:)
    const char* remembered;
  } cases[] = {
      {"on another drive", "D:\\NOPE\\X", "C:\\VELOMAR", 0, "VELOMAR", "C:\\VELOMAR"},
      {"on another drive, then a relative path", "D:\\NOPE\\X", "SUB", 6, "INSTALL/SUB", "SUB"},
      {"into a directory whose probe fails", "C:\\RO", "C:\\VELOMAR", 0, "VELOMAR", "C:\\VELOMAR"},
      {"there, then a relative path", "C:\\RO", "SUB", 2, "INSTALL/SUB", "SUB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.Write("RO/TE$T.$$$", "");
    s.MakeReadOnly("RO/TE$T.$$$");
    fs::create_directories(s.Path("DDRIVE"));
    std::string second = Typed(c.then);
    for (int i = 0; i < c.deletes; ++i) second += " Del";
    const InstallerRun run =
        s.Run(ToInstallPrompt() + Typed(c.failed) + " F10\n" + second + " F10\n", "INSTALL",
              {{"VELOMAR_DRIVE_D", s.Path("DDRIVE")}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 5u) << run.screensError;
    EXPECT_NE(MessageOf(*waits[4]), Padded("", 72)) << "the first F10 failed";
    ExpectProductInstalled(s.Path(c.installed));
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"),
              std::string("C:\\INSTALL\r\n") + c.remembered + "\r\n");
    EXPECT_EQ(FolderNames(s.Path("DDRIVE")), std::vector<std::string>{});
    EXPECT_EQ(FolderNames(s.Path("RO")), std::vector<std::string>{"TE$T.$$$"});
  }
}

TEST(DirectoryPrompts, F10AtTheReleasePromptWithoutTheArchiveKeepsThePrompt) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* name;
    const char* folder;  // a folder of C: made for the case, or nullptr
    bool archiveFolder;  // VL2208SL.ZIP in it is a folder
    bool hiddenArchive;  // VL2208SL.ZIP in it is a hidden file
  } cases[] = {
      {"a missing directory", nullptr, false, false},
      {"a folder of the archive's name", "X", true, false},
      {"a hidden archive", "X", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.Write("INSTALL/VELOMAR.INS", "\r\n\r\n");
    if (c.archiveFolder) fs::create_directories(s.Path("X/VL2208SL.ZIP"));
    if (c.hiddenArchive) {
      s.Write("X/VL2208SL.ZIP", s.Read("INSTALL/VL2208SL.ZIP"));
      // The last case: the others have run when it skips.
      if (setxattr(s.Path("X/VL2208SL.ZIP").c_str(), "user.DOSATTRIB", "0x22", 5, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes";
    }
    const InstallerRun run = s.Run(ToReleasePrompt() + Typed("c:\\x") + " F10\nEsc\nEsc\n");
    EXPECT_EQ(run.exitCode, 0);
    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 5u) << run.screensError;
    EXPECT_TRUE(ShowsPrompt(*waits[3], kReleaseLabel));
    EXPECT_EQ(FieldOf(*waits[3]), Padded("C:\\X", 56));
    EXPECT_EQ(MessageOf(*waits[3]), Padded("ERROR: \"C:\\X\\VL2208SL.ZIP\" not found!", 72));
    ExpectBrightMessage(*waits[3]);
    EXPECT_TRUE(ShowsPrompt(*waits[4], kInstallLabel)) << "Esc then skips the test";
  }
}

TEST(DirectoryPrompts, KeysTypedAheadReachTheReleasePromptButNotTheInstallPrompt) {
  SKIP_UNLESS_BUILT();
  {
    SCOPED_TRACE("typed with the agreement");
    Scenario s;
    const InstallerRun run = s.Run("Enter\n" + Typed("agree") + " Enter " + Typed("Q") + "\nEsc\n");
    const auto waits = WaitScreens(run.screens);
    ASSERT_GE(waits.size(), 3u) << run.screensError;
    EXPECT_TRUE(ShowsPrompt(*waits[2], kReleaseLabel));
    EXPECT_EQ(FieldOf(*waits[2]), Padded("Q:\\INSTALL", 56));
  }
  {
    SCOPED_TRACE("typed with the Esc that skips the test");
    Scenario s;
    s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
    const InstallerRun run = s.Run(ToReleasePrompt() + "Esc " + Typed("Q") + "\nEsc\n");
    const auto waits = WaitScreens(run.screens);
    ASSERT_GE(waits.size(), 4u) << run.screensError;
    EXPECT_TRUE(ShowsPrompt(*waits[3], kInstallLabel));
    EXPECT_EQ(FieldOf(*waits[3]), Padded("C:\\VELOMAR", 56));
  }
}

TEST(DirectoryPrompts, ARememberedDirectoryLongerThanTheFieldIsCut) {
  SKIP_UNLESS_BUILT();
  // 60 characters; the 56th is a backslash, which the first edit then removes.
  std::string longDir = "C:";
  for (int i = 0; i < 6; ++i) longDir += "\\ABCDEFG";
  longDir += "\\ABCD\\EFGH";
  ASSERT_EQ(longDir.size(), 60u);
  ASSERT_EQ(longDir[55], '\\');
  const std::string kept = longDir.substr(0, 55);

  Scenario s;
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\n" + longDir + "\r\n");
  const InstallerRun run = s.Run(ToInstallPrompt() + "F10\nEsc\n");
  EXPECT_EQ(run.exitCode, 0);
  const auto waits = WaitScreens(run.screens);
  ASSERT_EQ(waits.size(), 5u) << run.screensError;
  EXPECT_EQ(FieldOf(*waits[3]), longDir.substr(0, 56));
  EXPECT_EQ(waits[3]->TextAt(17, 68, 2), " \xB3") << "nothing written past the field";
  EXPECT_EQ(FieldOf(*waits[4]), Padded(kept, 56));
  EXPECT_EQ(MessageOf(*waits[4]), Padded("ERROR: \"" + kept + "\" cannot be created", 72));
  EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), "C:\\INSTALL\r\n" + kept + "\r\n");
}

}  // namespace
