// Whole installations for scenario tests: a small release with a stamped distribution archive,
// a temporary folder holding drive C: (and room for more drives) beside a command shell stand-in,
// runs of the real release file with a key script, and what a run leaves behind.
//
//   Scenario s;                         // C: = s.Drive(), the release in C:\INSTALL
//   const InstallerRun run = s.Run(FreshInstallKeys());
//   EXPECT_EQ(s.Read("VELOMAR/VL.EXE"), ExpectedProductFile(1));
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/release_fixture.h"
#include "support/screen_dump.h"

// The sizes of the scenario release: small enough for the integrity test to run on its archive,
// with an empty entry and one that takes two transfer passes.
const std::vector<int32_t>& ScenarioSizes();
// What the installed file of entry (1-20) must hold, as text.
std::string ExpectedProductFile(int entry);
// The release's own date and time, 1994-06-26 20:00:00 in local time.
time_t ReleaseTime();

// A key script token that types text ("C:\VL" becomes "C:\\VL" in quotes).
std::string Typed(const std::string& text);
// Title, terms, the archive's directory confirmed with F10 (the integrity test runs) and the
// install directory typed into an empty field and confirmed with F10.
std::string FreshInstallKeys(const std::string& installDir = "C:\\VELOMAR");
// The same with every field left as remembered.
std::string RepeatInstallKeys();

// One file or folder of a tree as a test sees it.
struct TreeEntry {
  bool folder = false;
  std::string bytes;
  time_t modified = 0;
  mode_t mode = 0;
  bool operator==(const TreeEntry&) const = default;
};
// Every entry below folder, by path relative to it ("VELOMAR/VL.EXE").
std::map<std::string, TreeEntry> SnapshotTree(const std::string& folder);
// The names in one folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

class Scenario {
 public:
  // A fresh drive C: with the release and its stamped archive in C:\INSTALL, and a command shell
  // stand-in outside every drive (see Comspec).
  Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // The host folder of drive C:, and of a path on it ("INSTALL/VL2208SL.EXE").
  const std::string& Drive() const { return drive_; }
  std::string Path(const std::string& relative) const { return drive_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeReadOnly(const std::string& relative) const;
  // Puts a copy of the release (and of the archive) into a folder of the drive.
  void CopyRelease(const std::string& relativeFolder, bool withArchive = true) const;
  // The release's length, as start-up validates it.
  int64_t ReleaseLength() const;

  // The command shell stand-in: logs each call's arguments, working directory and the names it
  // finds there, writes VELOMAR.AUT for the export and zips for PKZIP with the real zip.
  const std::string& Comspec() const { return comspec_; }
  std::string ComspecLog() const;

  // Runs the release file at C:\<startFolder>\VL2208SL.EXE there, through its launcher, with C:
  // mapped, COMSPEC set to the stand-in and the extra variables given; descriptorLimit, when not
  // 0, is the run's RLIMIT_NOFILE.
  InstallerRun Run(const std::string& keys, const std::string& startFolder = "INSTALL",
                   const std::vector<std::pair<std::string, std::string>>& environment = {},
                   int descriptorLimit = 0) const;

 private:
  TempFolder root_;
  std::string drive_;
  std::string comspec_;
};

// A whole run inside a child of the test program (RunToEnd catches its end), so that what the
// process holds when it ends can be looked at: the BIOS keyboard buffer, above all.
struct InProcessRun {
  int exitCode = -1;                // the code given to DosExit; -1 when it did not end so
  std::vector<uint16_t> keyboard;   // the keyboard buffer at exit, oldest first
  std::vector<ScreenDump> screens;  // the screen at every wait, then at exit
  std::string failure;              // why the run could not be looked at, if it could not
  // The descriptors the process held after the run and the reset of everything it keeps
  // (ResetInstallerForTest) that it did not hold before: what the run forgot to close.
  std::vector<std::string> descriptorsLeft;
};
// Runs the installer on the release file (a host path) with the key script, starting in the host
// folder start, with the variables given set (or, with an empty value, unset); NO_COLOR is unset
// unless given.
InProcessRun RunInProcess(const std::string& release, const std::string& start,
                          const std::string& keys,
                          const std::vector<std::pair<std::string, std::string>>& environment);

// ---- Looking at a run ----

// The screen at exit (nullptr when there is none), and the screens at each wait, in order.
const ScreenDump* ExitScreen(const std::vector<ScreenDump>& screens);
std::vector<const ScreenDump*> WaitScreens(const std::vector<ScreenDump>& screens);
// Text padded with blanks or cut to width, as a field or message line shows it.
std::string Padded(const std::string& text, size_t width);
// The 56 cells of a directory prompt's field, and the 72 of its message line.
std::string FieldOf(const ScreenDump& screen);
std::string MessageOf(const ScreenDump& screen);
// Expects the 20 product files in the host folder, whole and with the release's date.
void ExpectProductInstalled(const std::string& folder);

// A small tmpfs mounted on a fresh folder for the length of a test; mounted() is false where
// this machine does not allow it (why() says why).
class TinyTmpfs {
 public:
  explicit TinyTmpfs(int64_t bytes);
  ~TinyTmpfs();
  TinyTmpfs(const TinyTmpfs&) = delete;
  TinyTmpfs& operator=(const TinyTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& folder() const { return folder_; }

 private:
  TempFolder parent_;
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

// A drive D: that fills up during a fresh install into D:\VELOMAR: a tmpfs of 320 KB with an old
// mailer of 300 KB in that folder, which counts as credit on a fresh install but is never
// removed, so that the free-space rule passes while the product files do not all fit. mounted()
// is false where this machine does not allow the tmpfs (why() says why).
class FullInstallDrive {
 public:
  FullInstallDrive();
  bool mounted() const { return tmpfs_.mounted(); }
  const std::string& why() const { return tmpfs_.why(); }
  // The host folder of D:\VELOMAR.
  const std::string& folder() const { return folder_; }
  // What the free-space rule counts: the drive's free space and the mailer's credit.
  int64_t Room() const;
  // The fresh install of the scenario's release into D:\VELOMAR.
  InstallerRun Install(const Scenario& s) const;

 private:
  TinyTmpfs tmpfs_;
  std::string folder_;
};
