// Faults met by whole runs of the real release: a disk that fills up during extraction and during
// the backup, an install drive that turns read-only under the installer, a network drive whose
// close loses a file or whose listing breaks off (a fault drive, support/fault_drive.h), a
// release that loses its end after start-up, a command shell that is missing, a folder or a
// program that fails, and input that ends while a screen waits for a key. Each run must end with
// its documented outcome, and no file may be lost or left half-written (damage.h).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hardening/damage.h"
#include "payload/release_layout.h"
#include "support/built_programs.h"
#include "support/fault_drive.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

using hardening::FilesOf;
using hardening::FinalScreen;
using hardening::Inspect;
using hardening::RecordDamage;

// A command shell stand-in of the test's own: a bash script run for "/c VL EXPORT ..." and
// "/c PKZIP ...", with the body given.
std::string Shell(const TempFolder& folder, const std::string& body) {
  const std::string path = folder.path() + "/shell.sh";
  std::ofstream(path) << "#!/bin/bash\nwords=(\"$@\")\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// An installed Velomar of an older release in folder, with the user's own files beside it; in
// lower case when asked, as a copy made on Linux may have its names.
void OldInstallation(const std::string& folder, bool lowerCase = false) {
  fs::create_directories(folder);
  const auto name = [lowerCase, &folder](std::string text) {
    if (lowerCase)
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder + "/" + text;
  };
  std::ofstream(name("VL.EXE"), std::ios::binary) << "old program";
  std::ofstream(name("VL01.151"), std::ios::binary) << "old overlay";
  std::ofstream(name("VELOMAR.DSI"), std::ios::binary) << "dial-up settings";
  std::ofstream(name("MYNOTES.TXT"), std::ios::binary) << "the user's notes";
}

// A repeat of the installation over an older one (OldInstallation) in D:\VELOMAR, D: a tmpfs of
// the size given; mounted() is false where this machine does not allow it (why() says why).
class UpgradeOnTmpfs {
 public:
  explicit UpgradeOnTmpfs(int64_t bytes) : tmpfs_(bytes), folder_(tmpfs_.folder() + "/VELOMAR") {
    if (!mounted()) return;
    OldInstallation(folder_);
    before_ = FilesOf(folder_);
    scenario_.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nD:\\VELOMAR\r\n");
  }
  bool mounted() const { return tmpfs_.mounted(); }
  const std::string& why() const { return tmpfs_.why(); }
  // The host folder of D:, and of D:\VELOMAR with its files before the first run.
  const std::string& drive() const { return tmpfs_.folder(); }
  const std::string& folder() const { return folder_; }
  const std::map<std::string, std::string>& before() const { return before_; }
  // The installation repeated with every field as remembered, COMSPEC naming comspec.
  InstallerRun Run(const std::string& comspec) const {
    return scenario_.Run(RepeatInstallKeys(), "INSTALL",
                         {{"VELOMAR_DRIVE_D", drive()}, {"COMSPEC", comspec}});
  }

 private:
  TinyTmpfs tmpfs_;
  std::string folder_;
  std::map<std::string, std::string> before_;
  Scenario scenario_;
};

// The same over D:\VELOMAR on a fault drive with the plan given, the older installation put
// into its backing folder.
class UpgradeOnFaultDrive {
 public:
  explicit UpgradeOnFaultDrive(const FaultPlan& plan, bool lowerCase = false)
      : drive_(plan), folder_(drive_.backing() + "/VELOMAR") {
    OldInstallation(folder_, lowerCase);
    before_ = FilesOf(folder_);
    scenario_.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nD:\\VELOMAR\r\n");
  }
  const FaultDrive& drive() const { return drive_; }
  const Scenario& scenario() const { return scenario_; }
  const std::string& folder() const { return folder_; }
  const std::map<std::string, std::string>& before() const { return before_; }
  bool Injected(const std::string& line) const {
    const std::vector<std::string> lines = drive_.Injected();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  InstallerRun Run() const {
    return scenario_.Run(RepeatInstallKeys(), "INSTALL", {{"VELOMAR_DRIVE_D", drive_.folder()}});
  }

 private:
  FaultDrive drive_;
  std::string folder_;
  std::map<std::string, std::string> before_;
  Scenario scenario_;
};

TEST(Faults, ACloseThatLosesAFileOnANetworkDriveIsNamedNotCompleted) {
  SKIP_UNLESS_BUILT();
  UpgradeOnFaultDrive u({.closes = {{"VELOMAR/VLHELP.TXT", EIO}}, .listings = {}});
  SKIP_UNLESS_FAULT_DRIVE(u.drive());
  const InstallerRun run = u.Run();
  EXPECT_TRUE(u.Injected("close VELOMAR/VLHELP.TXT EIO")) << "the fault was not met";
  EXPECT_EQ(run.exitCode, 200) << run.err;
  const std::string screen = FinalScreen(run);
  EXPECT_EQ(screen.find("Upgrade to 2208 is complete"), std::string::npos) << screen;
  EXPECT_NE(screen.find("NOT complete"), std::string::npos) << screen;
  EXPECT_NE(screen.find("VLHELP.TXT"), std::string::npos) << screen;
  EXPECT_TRUE(u.scenario().Exists("INSTALL/VL2208SL.EXE")) << "the release stays for a repeat";
  RecordDamage(Inspect(u.folder(), u.before(),
                       {"VELOMAR.AUT", "VELOMAR.INS", "VL.EXE", "VL01.151", "OLD-CFG.ZIP"},
                       screen));
}

TEST(Faults, AnInstallDirectoryThatCannotBeListedIsNeverTakenForAFreshOne) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* what;
    ListingFault fault;
    const char* message;  // at the install prompt
  } cases[] = {
      // The probe that the directory takes a file needs the listing already.
      {"every listing breaks off", {"VELOMAR", 3, 1, EIO}, "\"D:\\VELOMAR\" cannot be created"},
      // The probe passes on the first listing; the search for VL.EXE meets the fault.
      {"listings after the first break off",
       {"VELOMAR", 3, 2, EIO},
       "\"D:\\VELOMAR\" cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A Linux copy of the old installation, in lower case: DOS finds it only by listing.
    UpgradeOnFaultDrive u({.closes = {}, .listings = {c.fault}}, true);
    SKIP_UNLESS_FAULT_DRIVE(u.drive());
    const InstallerRun run = u.Run();
    EXPECT_TRUE(u.Injected("listing VELOMAR after 3 EIO")) << "the fault was not met";
    // The prompt says so and stays; the script's keys then run out, which cancels.
    const std::vector<const ScreenDump*> waits = WaitScreens(run.screens);
    ASSERT_FALSE(waits.empty()) << run.screensError;
    EXPECT_NE(MessageOf(*waits.back()).find(c.message), std::string::npos)
        << MessageOf(*waits.back());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr) << run.screensError;
    EXPECT_EQ(last->TrimmedRow(0), "Velomar installation cancelled.") << last->Picture();
    EXPECT_TRUE(u.scenario().ComspecLog().empty()) << "no export or backup ran";
    EXPECT_EQ(FilesOf(u.folder()), u.before()) << "nothing installed beside the old files";
    RecordDamage(Inspect(u.folder(), u.before(), {}, FinalScreen(run)));
  }
}

TEST(Faults, TooFewFileDescriptorsAreSaidSoAndNeverTakenForMissingFiles) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* what;
    int limit;     // RLIMIT_NOFILE of the run
    bool upgrade;  // over an older installation in C:\VELOMAR, else a fresh install
    int exitCode;
  } cases[] = {
      // Formerly "too deep for DOS" (8) and "Release file invalid" (10): a search or a folder
      // that could not be opened passed for one that is not there.
      {"eight descriptors", 8, false, 200},
      {"ten descriptors, a fresh install", 10, false, 0},
      {"ten descriptors, an upgrade", 10, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    if (c.upgrade) {
      OldInstallation(s.Path("VELOMAR"));
      s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
    }
    const auto before = FilesOf(s.Path("VELOMAR"));
    const InstallerRun run =
        s.Run(c.upgrade ? RepeatInstallKeys() : FreshInstallKeys(), "INSTALL", {}, c.limit);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const std::string said = run.out + run.err + FinalScreen(run);
    EXPECT_EQ(said.find("too deep for DOS"), std::string::npos) << said;
    EXPECT_EQ(said.find("Release file invalid"), std::string::npos) << said;
    if (c.exitCode != 0) {
      EXPECT_NE(run.err.find("too many open files"), std::string::npos) << run.err;
      EXPECT_TRUE(FilesOf(s.Path("VELOMAR")) == before) << "nothing done";
      continue;
    }
    ExpectProductInstalled(s.Path("VELOMAR"));
    if (c.upgrade) {
      EXPECT_NE(said.find("Upgrade to 2208 is complete."), std::string::npos) << said;
      RecordDamage(Inspect(s.Path("VELOMAR"), before,
                           {"VELOMAR.AUT", "VELOMAR.INS", "OLD-CFG.ZIP", "VL.EXE", "VL01.151"},
                           FinalScreen(run)));
    }
  }
}

TEST(Faults, FullDiskDuringExtractionLeavesNoCutOffFile) {
  SKIP_UNLESS_BUILT();
  FullInstallDrive d;
  if (!d.mounted()) GTEST_SKIP() << d.why();
  const std::string& folder = d.folder();
  WriteHostText(folder + "/MYNOTES.TXT", "the user's notes");
  const auto before = FilesOf(folder);
  Scenario s;
  ASSERT_GE(d.Room(), s.ReleaseLength() + 65536) << "the free-space rule must pass";

  const InstallerRun run = d.Install(s);
  EXPECT_EQ(run.exitCode, 200) << run.err;
  int whole = 0;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string path = folder + "/" + BuiltInFileName(entry);
    if (!fs::exists(path)) continue;
    ++whole;
  }
  EXPECT_GT(whole, 0) << "some files fit";
  EXPECT_LT(whole, kEntryCount) << "the drive was meant to fill up";
  EXPECT_TRUE(s.Exists("INSTALL/VL2208SL.EXE")) << "the release stays for a repeat";
  RecordDamage(Inspect(folder, before, {"VELOMAR.INS"}, FinalScreen(run)));
  // Every file that is there is whole: a cut-off one would have half-written above too, but
  // named on the screen; it must not be there at all.
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::vector<uint8_t> bytes = ReadHostFile(folder + "/" + BuiltInFileName(entry));
    if (!fs::exists(folder + "/" + BuiltInFileName(entry))) continue;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ExpectedProductFile(entry))
        << BuiltInFileName(entry) << " cut off";
  }
}

TEST(Faults, FullDiskDuringTheBackupStopsBeforeAnythingIsRemovedAndCanBeRepeated) {
  SKIP_UNLESS_BUILT();
  UpgradeOnTmpfs u(400 * 1024);
  if (!u.mounted()) GTEST_SKIP() << u.why();
  const std::string& folder = u.folder();
  TempFolder shellFolder;
  // The archiver writes until the disk is full, then fails.
  const InstallerRun run =
      u.Run(Shell(shellFolder,
                  "case \"${words[1]}\" in\n"
                  "  VL) printf 'export\\r\\n' >\"${words[3]}\" ;;\n"
                  "  PKZIP) cat /dev/zero >\"${words[2]}\" 2>/dev/null; exit 1 ;;\n"
                  "esac"));
  EXPECT_EQ(run.exitCode, 200) << run.err;
  EXPECT_NE(FinalScreen(run).find("Insufficient disk space"), std::string::npos)
      << FinalScreen(run);
  RecordDamage(
      Inspect(folder, u.before(), {"OLD-CFG.ZIP", "VELOMAR.AUT", "VELOMAR.INS"}, FinalScreen(run)));
  EXPECT_EQ(FilesOf(folder)["VL.EXE"], "old program") << "nothing removed";

  // With the room given back the same installation goes through.
  fs::remove(folder + "/OLD-CFG.ZIP");
  const InstallerRun again = u.Run("/bin/true");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  ExpectProductInstalled(folder);
  EXPECT_EQ(FilesOf(folder)["MYNOTES.TXT"], "the user's notes");
}

TEST(Faults, AnInstallDriveTurnedReadOnlyLosesNothing) {
  SKIP_UNLESS_BUILT();
  UpgradeOnTmpfs u(4 * 1024 * 1024);
  if (!u.mounted()) GTEST_SKIP() << u.why();
  const std::string& folder = u.folder();
  const auto& before = u.before();
  TempFolder shellFolder;
  // The export's program turns the drive read-only, as a disk that fails would.
  const InstallerRun run = u.Run(Shell(
      shellFolder, "[ \"${words[1]}\" = VL ] && mount -o remount,ro '" + u.drive() + "'\nexit 0"));
  struct statvfs info = {};
  ASSERT_EQ(statvfs(u.drive().c_str(), &info), 0);
  if ((info.f_flag & ST_RDONLY) == 0) GTEST_SKIP() << "the drive could not be made read-only";
  EXPECT_EQ(run.exitCode, 200) << run.err;
  const std::string screen = FinalScreen(run);
  EXPECT_NE(screen.find("NOT complete"), std::string::npos) << screen;
  RecordDamage(Inspect(folder, before, {}, screen));
  EXPECT_EQ(FilesOf(folder), before) << "nothing could be removed or written";
  mount(nullptr, u.drive().c_str(), nullptr, MS_REMOUNT, nullptr);
}

TEST(Faults, AReleaseThatLosesItsEndAfterStartUpIsNamedNotCompleted) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  OldInstallation(s.Path("VELOMAR"));
  const auto before = FilesOf(s.Path("VELOMAR"));
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  TempFolder shellFolder;
  // During the export the release file is cut to its header and 10,000 bytes.
  const std::string release = s.Path("INSTALL/VL2208SL.EXE");
  const std::string shell = Shell(shellFolder, "[ \"${words[1]}\" = VL ] && truncate -s " +
                                                   std::to_string(kHeaderAreaLength + 10000) +
                                                   " '" + release + "'\nexit 0");
  const InstallerRun run = s.Run(RepeatInstallKeys(), "INSTALL", {{"COMSPEC", shell}});
  EXPECT_EQ(run.exitCode, 200) << run.err;
  const std::string screen = FinalScreen(run);
  EXPECT_NE(screen.find("NOT complete"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Upgrade to 2208 is complete"), std::string::npos) << screen;
  EXPECT_TRUE(s.Exists("INSTALL/VL2208SL.EXE")) << "the release stays for a repeat";
  // What the release still had comes out whole; the rest is named, and holds only its leading
  // bytes, each in its place.
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = BuiltInFileName(entry);
    if (!s.Exists("VELOMAR/" + name)) continue;
    const std::string got = s.Read("VELOMAR/" + name);
    const std::string want = ExpectedProductFile(entry);
    if (got != want) {
      EXPECT_NE(screen.find(name), std::string::npos) << name << " short but not named";
      EXPECT_EQ(want.compare(0, got.size(), got), 0) << name << " holds bytes out of place";
    }
  }
  RecordDamage(Inspect(s.Path("VELOMAR"), before,
                       {"VELOMAR.AUT", "VELOMAR.INS", "VL.EXE", "VL01.151", "OLD-CFG.ZIP"},
                       screen));
}

TEST(Faults, ACommandShellThatCannotRunLeavesTheUpgradeGoing) {
  SKIP_UNLESS_BUILT();
  TempFolder places;
  fs::create_directories(places.path() + "/a-folder");
  const struct {
    const char* what;
    std::string comspec;
  } cases[] = {
      {"missing program", places.path() + "/no-such-shell"},
      {"a folder", places.path() + "/a-folder"},
      {"a program that fails", "/bin/false"},
      {"a file that is no program", "/etc/hostname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    OldInstallation(s.Path("VELOMAR"));
    const auto before = FilesOf(s.Path("VELOMAR"));
    s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
    const InstallerRun run = s.Run(RepeatInstallKeys(), "INSTALL", {{"COMSPEC", c.comspec}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(FinalScreen(run).find("Upgrade to 2208 is complete."), std::string::npos)
        << FinalScreen(run);
    ExpectProductInstalled(s.Path("VELOMAR"));
    EXPECT_FALSE(s.Exists("VELOMAR/VELOMAR.AUT")) << "no export ran";
    RecordDamage(Inspect(s.Path("VELOMAR"), before, {"VELOMAR.INS", "VL.EXE", "VL01.151"},
                         FinalScreen(run)));
  }
}

TEST(Faults, InputThatEndsWhereAScreenWaitsCancelsAndRemovesNothing) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* where;
    std::string keys;
    bool corruptArchive;
  } cases[] = {
      {"title screen", "", false},
      {"terms", "Enter\n", false},
      {"terms, half typed", "Enter\n\"agr\"\n", false},
      {"release prompt", "Enter\n\"agree\" Enter\n", false},
      {"install prompt", "Enter\n\"agree\" Enter\nEsc\n", false},
      {"integrity failure screen", "Enter\n\"agree\" Enter\nF10\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Scenario s;
    OldInstallation(s.Path("VELOMAR"));
    s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
    if (c.corruptArchive) {
      std::string zip = s.Read("INSTALL/VL2208SL.ZIP");
      zip[40] ^= 0x20;
      s.Write("INSTALL/VL2208SL.ZIP", zip);
    }
    const auto tree = SnapshotTree(s.Drive());
    const auto before = FilesOf(s.Path("VELOMAR"));
    const InstallerRun run = s.Run(c.keys);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr) << run.screensError;
    EXPECT_EQ(last->TrimmedRow(0), "Velomar installation cancelled.") << last->Picture();
    EXPECT_TRUE(SnapshotTree(s.Drive()) == tree) << "something changed on the drive";
    EXPECT_TRUE(s.ComspecLog().empty()) << "nothing was started";
    RecordDamage(Inspect(s.Path("VELOMAR"), before, {}, ""));
  }
}

}  // namespace
