#include "upgrade/progress_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dos_machine/host_programs.h"
#include "payload/release_layout.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "screen/screen_primitives.h"
#include "support/host_files.h"
#include "support/scoped_env.h"
#include "support/screen_cells.h"
#include "support/temp_drive.h"
#include "support/test_front_end.h"

namespace {

namespace fs = std::filesystem;

// An upgrade's install directory C:\VL, made current as the install-directory prompt leaves it,
// and a folder outside the drive for the command-shell stand-in and its log.
class ProgressScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.MakeDir("VL");
    ASSERT_TRUE(HostSetCurrent("C:\\VL"));
    installDir_ = fs::canonical(drive_.Path("VL")).string();
  }

  // A shell script named by COMSPEC.
  void UseShell(const std::string& body) {
    const fs::path script = tools_.Path("comspec.sh");
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
    setenv("COMSPEC", script.c_str(), 1);
  }
  // A stand-in that only records its working directory and its arguments, one run per line.
  void UseRecordingShell() {
    UseShell("printf '%s|%s\\n' \"$(pwd -P)\" \"$*\" >> '" + Log().string() + "'\n");
  }
  fs::path Log() const { return tools_.Path("log"); }
  std::set<std::string> InstallFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(installDir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  void ExpectUpgradeScreen() const {
    EXPECT_EQ(RowText(5, 5, 48), "The software is being upgraded to version 2208. ");
    ExpectEmptyGauge();
  }
  static void ExpectEmptyGauge() {
    EXPECT_EQ(RowText(12, 11, 21), "INSTALLATION PROGRESS");
    for (int i = 0; i < kGaugeCells; ++i)
      ASSERT_EQ(AttrAt(kGaugeRow, kGaugeColumn + i), MapAttr(AttrBright)) << "cell " << i;
  }

  TempDrive drive_;
  TempFolder tools_;
  std::string installDir_;
  ScopedEnv comspec_{"COMSPEC"};  // the tests set their own
};

TEST_F(ProgressScreen, TheInstallKindDecidesTheLineAndTheChildPrograms) {
  struct Case {
    uint8_t kind;
    const char* line;  // row 5 from column 5, 48 cells
    bool upgrade;
  };
  const Case cases[] = {
      {'0', "The software is being installed.                ", false},
      {'1', "The software is being upgraded to version 2208. ", true},
      {'2', "The software is being upgraded to version 2208. ", true},  // anything but '0'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ResetScreenForTest();
    fs::remove(Log());
    UseRecordingShell();
    drive_.Write("VL/VL.EXE", "an installed program");
    SetInstallKind(c.kind);

    ShowProgressScreen();

    EXPECT_EQ(RowText(2, 1, 21), "SOFTWARE INSTALLATION");
    EXPECT_EQ(RowText(0, 0, 27), "INSTALLATION: Please wait! ");
    EXPECT_EQ(AttrAt(0, 0), 14);
    EXPECT_EQ(AttrAt(0, 14), 3);
    EXPECT_EQ(RowText(5, 5, 48), c.line);
    EXPECT_EQ(AttrAt(5, 5), MapAttr(AttrText));
    ExpectEmptyGauge();
    const std::string expectedLog = c.upgrade ? installDir_ + "|/c VL EXPORT VELOMAR.AUT >NUL\n" +
                                                    installDir_ +
                                                    "|/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL\n"
                                              : "";
    EXPECT_EQ(ReadHostText(Log()), expectedLog);
  }
}

// COMSPEC is the shell's whole host path, however long. A program at the path's first 255
// characters must not run in its place.
TEST_F(ProgressScreen, ALongComspecRunsWhole) {
  const fs::path folder = tools_.Path(std::string(200, 'd'));
  fs::create_directories(folder);
  const fs::path shell = folder / std::string(120, 's');
  ASSERT_GT(shell.string().size(), 300u);
  const fs::path prefix = shell.string().substr(0, 255);
  ASSERT_EQ(prefix.parent_path(), folder);
  for (const auto& [path, mark] : {std::pair{shell, "whole"}, std::pair{prefix, "cut"}}) {
    std::ofstream(path) << "#!/bin/sh\necho " << mark << " \"$2\" >> '" << Log().string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  setenv("COMSPEC", shell.c_str(), 1);
  drive_.Write("VL/VL.EXE", "an installed program");
  SetInstallKind('1');

  ShowProgressScreen();

  EXPECT_EQ(ReadHostText(Log()), "whole VL\nwhole PKZIP\n");
  ExpectUpgradeScreen();
}

// The export runs the installed VL.EXE only when MS-DOS could load it whole: what a power cut or
// a bad disk leaves (zeros, a cut-off program) would crash or hang the machine. The backup runs
// either way.
TEST_F(ProgressScreen, TheExportRunsOnlyAProgramThatLoadsWhole) {
  // An MZ header: bytes in the last page, pages, relocations, header paragraphs.
  const auto mz = [](const char* signature, uint16_t lastPage, uint16_t pages, uint16_t header,
                     size_t fileSize) {
    std::string file(fileSize, '\x90');
    const uint16_t words[] = {lastPage, pages, 0, header};
    file.replace(0, 2, signature);
    for (size_t i = 0; i < 4; ++i) {
      file[2 + 2 * i] = static_cast<char>(words[i] & 0xFF);
      file[3 + 2 * i] = static_cast<char>(words[i] >> 8);
    }
    return file;
  };
  struct Case {
    const char* name;
    std::string program;  // VL.EXE's bytes
    bool exported;
  };
  const Case cases[] = {
      {"an MZ program whose image fills the file", mz("MZ", 100, 3, 2, 1124), true},
      {"an MZ program with overlay data after its image", mz("MZ", 0, 2, 2, 5000), true},
      {"the ZM signature", mz("ZM", 0, 1, 1, 512), true},
      {"an MZ program cut short", mz("MZ", 100, 60, 2, 4096), false},
      {"an MZ header larger than its image", mz("MZ", 0, 1, 40, 512), false},
      {"an MZ header of no pages", mz("MZ", 0, 0, 0, 512), false},
      {"a .COM program", std::string("\xB4\x4C\xCD\x21", 4), true},
      {"a file of zeros", std::string(8192, '\0'), false},
      {"an empty file", std::string(), false},
      {"a .COM program too large for its segment", std::string(65281, '\x90'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Log());
    UseRecordingShell();
    drive_.Write("VL/VL.EXE", c.program);
    SetInstallKind('1');

    ShowProgressScreen();

    const std::string backup = installDir_ + "|/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL\n";
    EXPECT_EQ(ReadHostText(Log()),
              c.exported ? installDir_ + "|/c VL EXPORT VELOMAR.AUT >NUL\n" + backup : backup);
    ExpectUpgradeScreen();
  }
}

// A stand-in for the command shell that carries out the two commands: the installed product's
// export and PKZIP's default action (add the files to the archive), with the host's zip.
const char kWorkingShell[] =
    "[ \"$1\" = /c ] || exit 1\n"
    "shift; command=$1; shift\n"
    "case $command in\n"
    "  VL) [ \"$1\" = EXPORT ] && [ -f VL.EXE ] && echo exported > \"$2\" ;;\n"
    "  PKZIP) archive=$1; shift; files=\n"
    "    for word in \"$@\"; do [ \"$word\" = '>NUL' ] || files=\"$files $word\"; done\n"
    "    zip -q \"$archive\" $files ;;\n"
    "esac\n";

std::set<std::string> ArchiveNames(const std::string& archive) {
  std::set<std::string> names;
  const std::string command = "unzip -Z1 '" + archive + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[256];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST_F(ProgressScreen, TheBackupReplacesAnOldArchiveWithTheCurrentConfiguration) {
  if (FindOnPath("zip").empty() || FindOnPath("unzip").empty())
    GTEST_SKIP() << "the host has no zip and unzip to stand in for PKZIP";
  drive_.Write("VL/GONE.AUT", "from an earlier upgrade");
  ASSERT_EQ(std::system(("cd '" + installDir_ + "' && zip -q OLD-CFG.ZIP GONE.AUT").c_str()), 0);
  fs::remove(drive_.Path("VL/GONE.AUT"));
  ASSERT_EQ(ArchiveNames(installDir_ + "/OLD-CFG.ZIP"), std::set<std::string>{"GONE.AUT"});
  drive_.Write("VL/VL.EXE", "old program");
  drive_.Write("VL/MODEM.AUT", "modem");
  drive_.Write("VL/DIALER.DSI", "dialer");
  drive_.Write("VL/NOTES.TXT", "not configuration");
  UseShell(kWorkingShell);
  SetInstallKind('1');

  ShowProgressScreen();

  // The export ran first, so the backup holds it.
  EXPECT_EQ(drive_.Read("VL/VELOMAR.AUT"), "exported\n");
  EXPECT_EQ(ArchiveNames(installDir_ + "/OLD-CFG.ZIP"),
            (std::set<std::string>{"DIALER.DSI", "MODEM.AUT", "VELOMAR.AUT"}));
  EXPECT_EQ(InstallFiles(), (std::set<std::string>{"DIALER.DSI", "MODEM.AUT", "NOTES.TXT",
                                                   "OLD-CFG.ZIP", "VELOMAR.AUT", "VL.EXE"}))
      << "the earlier archive is gone";
  ExpectUpgradeScreen();
}

// The earlier archive is the only copy of the earlier configuration: when no archiver runs, it
// stays. One set aside by a run that never got back to it counts when nothing newer is there.
TEST_F(ProgressScreen, WithoutAWorkingArchiverTheEarlierArchiveStays) {
  struct Case {
    const char* name;
    const char* shell;     // nullptr: COMSPEC unset; "" : COMSPEC names a missing program
    const char* archive;   // OLD-CFG.ZIP before the upgrade, or nullptr
    const char* setAside;  // OLD-CFG.$$$ before the upgrade, or nullptr
    const char* kept;      // OLD-CFG.ZIP after it
  };
  const char kNoPkzip[] = "case $2 in PKZIP) exit 127 ;; esac\n";
  const Case cases[] = {
      {"no PKZIP", kNoPkzip, "an old backup", nullptr, "an old backup"},
      {"COMSPEC names nothing that exists", "", "an old backup", nullptr, "an old backup"},
      {"COMSPEC unset", nullptr, "an old backup", nullptr, "an old backup"},
      {"a set-aside archive left behind", kNoPkzip, nullptr, "left behind", "left behind"},
      {"an archive and a set-aside one", kNoPkzip, "an old backup", "older", "an old backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScreenForTest();
    for (const auto& entry : fs::directory_iterator(installDir_)) fs::remove(entry.path());
    if (c.archive != nullptr) drive_.Write("VL/OLD-CFG.ZIP", c.archive);
    if (c.setAside != nullptr) drive_.Write("VL/OLD-CFG.$$$", c.setAside);
    drive_.Write("VL/MODEM.AUT", "modem");
    if (c.shell == nullptr) {
      unsetenv("COMSPEC");
    } else if (*c.shell == '\0') {
      setenv("COMSPEC", tools_.Path("missing-shell").c_str(), 1);
    } else {
      UseShell(c.shell);
    }
    SetInstallKind('1');

    ShowProgressScreen();

    EXPECT_EQ(InstallFiles(), (std::set<std::string>{"MODEM.AUT", "OLD-CFG.ZIP"}));
    EXPECT_EQ(drive_.Read("VL/OLD-CFG.ZIP"), c.kept);
    ExpectUpgradeScreen();
  }
}

}  // namespace
