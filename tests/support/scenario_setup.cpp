/*
 * Prepares a temporary drive with a small installer release on it, runs the installer there and
 * gathers what the run leaves behind for tests to check. Release() builds the release once,
 * CopyRelease puts copies on a scenario's drive, and Scenario::Run hands the launch to
 * RunInstaller with the drive mapped through environment variables. RunInProcess takes another
 * way: it forks the test program, runs InstallerMain in the child and passes the outcome back to
 * the parent through files. The two tmpfs classes supply a drive of limited size for runs that
 * meet a full disk.
 */
#include "support/scenario_setup.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/installer_main.h"
#include "payload/release_layout.h"
#include "platform/host/host_main.h"
#include "platform/host/terminal/host_testing.h"
#include "support/installer_reset.h"
#include "support/program_exit.h"
#include "support/test_front_end.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;

// The release and its archive, built once per test program and copied into each drive.
struct BuiltRelease {
  TempFolder folder;
  std::string exe, zip;
};

// A filled exe path marks the build as done. After a failed build it stays empty, so the next call
// tries again, and CopyRelease tests the same field before it copies. The folder lives in the
// static object, so the paths stay good until the program ends.
const BuiltRelease& Release() {
  static BuiltRelease built;
  if (!built.exe.empty()) return built;
  const std::string zip = BuildTestArchive(built.folder.path(), ScenarioSizes());
  if (zip.empty()) return built;
  built.exe = built.folder.path() + "/VL2208SL.EXE";
  built.zip = zip;
  return built;
}

// The stand-in for COMMAND.COM: "/c VL EXPORT VELOMAR.AUT >NUL" writes the export,
// "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL" zips what the patterns find. SCENARIO_BACKUP_PAD, when
// set, makes the backup that many bytes bigger, like a backup that fills the disk.
const char kComspecScript[] = R"sh(#!/bin/bash
log='@LOG@'
{
  printf 'args:'; printf ' %s' "$@"; printf '\n'
  printf 'cwd: %s\n' "$(pwd)"
  printf 'names:'; for name in *; do printf ' %s' "$name"; done; printf '\n'
} >>"$log"
[ "$1" = /c ] || exit 1
shift
words=()
for word in "$@"; do [ "$word" = ">NUL" ] || words+=("$word"); done
case "${words[0]}" in
  VL)
    [ "${words[1]}" = EXPORT ] && printf 'Velomar configuration export\r\n' >"${words[2]}"
    ;;
  PKZIP)
    shopt -s nullglob nocaseglob
    files=()
    for pattern in "${words[@]:2}"; do files+=($pattern); done
    [ ${#files[@]} -gt 0 ] && zip -q "${words[1]}" "${files[@]}" >/dev/null
    [ -n "$SCENARIO_BACKUP_PAD" ] && head -c "$SCENARIO_BACKUP_PAD" /dev/zero >>"${words[1]}"
    ;;
esac
exit 0
)sh";

}  // namespace

const std::vector<int32_t>& ScenarioSizes() {
  // The position decides the entry: entry n has its size at index n - 1, so entry 5 has 16385
  // bytes and entry 11 is empty. The sizes add up to 37532 bytes, which FullInstallDrive relies on
  // being more than its tmpfs has left.
  static const std::vector<int32_t> sizes = {
      1744, 2584, 1240, 706, 16385, 1152, 2401, 607, 946,  1010,
      0,    124,  551,  856, 908,   458,  899,  479, 3690, 792,
  };
  return sizes;
}

std::string ExpectedProductFile(int entry) {
  // Entries count from 1 and the vector from 0. The entry is not checked here, so it must lie
  // between 1 and 20.
  const std::vector<uint8_t> bytes = ProductBytes(entry, ScenarioSizes()[entry - 1]);
  return std::string(bytes.begin(), bytes.end());
}

time_t ReleaseTime() {
  struct tm when = {};
  // struct tm counts years from 1900 and months from 0, so 94 and 5 mean June 1994.
  when.tm_year = 94;
  when.tm_mon = 5;
  when.tm_mday = 26;
  when.tm_hour = 20;
  // A negative value lets mktime work out whether daylight saving applies, so the result follows
  // the time zone the test runs in.
  when.tm_isdst = -1;
  return mktime(&when);
}

std::string Typed(const std::string& text) {
  std::string token = "\"";
  for (char c : text) {
    // Quotes and backslashes would otherwise end or alter the token: a"b becomes "a\"b" with its
    // outer quotes.
    if (c == '"' || c == '\\') token += '\\';
    token += c;
  }
  return token + "\"";
}

std::string FreshInstallKeys(const std::string& installDir) {
  // Typed doubles the backslashes, so installDir is given as a plain DOS path.
  return "Enter\n" + Typed("agree") + " Enter\nF10\n" + Typed(installDir) + " F10\n";
}

std::string RepeatInstallKeys() {
  return "Enter\n" + Typed("agree") + " Enter\nF10\nF10\n";
}

// A folder that cannot be opened gives an empty map. Folders keep the default time and bytes, so
// two snapshots do not differ merely because a folder's own time moved when something was created
// in it.
std::map<std::string, TreeEntry> SnapshotTree(const std::string& folder) {
  std::map<std::string, TreeEntry> tree;
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(folder, error)) {
    // lstat looks at a link itself, not its target. An entry that has vanished since it was listed
    // is skipped.
    struct stat info = {};
    if (lstat(item.path().c_str(), &info) != 0) continue;
    TreeEntry entry;
    entry.folder = S_ISDIR(info.st_mode);
    entry.mode = info.st_mode;
    if (!entry.folder) {
      entry.bytes = ReadHostText(item.path());
      entry.modified = info.st_mtime;
    }
    tree[fs::relative(item.path(), folder).string()] = entry;
  }
  return tree;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error))
    names.push_back(item.path().filename().string());
  // Directory order is unspecified, so sorting is what lets a test compare the list with a fixed
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

Scenario::Scenario() {
  // The drive is a subfolder of the root, so the shell script and its log, which sit beside it, do
  // not turn up in a snapshot of the drive.
  drive_ = root_.path() + "/C";
  fs::create_directories(drive_ + "/INSTALL");
  CopyRelease("INSTALL");
  comspec_ = root_.path() + "/comspec.sh";
  std::string script = kComspecScript;
  // The 5 is the length of @LOG@, which occurs once in the script. The path lands between single
  // quotes there, so it must not contain one.
  script.replace(script.find("@LOG@"), 5, root_.path() + "/comspec.log");
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before a run can start it.
  std::ofstream(comspec_, std::ios::binary) << script;
  fs::permissions(comspec_, fs::perms::owner_all);
}

void Scenario::Write(const std::string& relative, const std::string& bytes) const {
  fs::create_directories(fs::path(Path(relative)).parent_path());
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
  // A failed stream is recorded as a test failure and the test goes on.
  if (!out) ADD_FAILURE() << "cannot write " << Path(relative);
}

std::string Scenario::Read(const std::string& relative) const {
  return ReadHostText(Path(relative));
}

bool Scenario::Exists(const std::string& relative) const {
  return fs::exists(Path(relative));
}

void Scenario::MakeReadOnly(const std::string& relative) const {
  fs::permissions(Path(relative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Existing copies are overwritten, so a second call restores a release that a test has changed. If
// the release could not be built, nothing is copied.
void Scenario::CopyRelease(const std::string& relativeFolder, bool withArchive) const {
  const BuiltRelease& release = Release();
  if (release.exe.empty()) return;
  fs::create_directories(Path(relativeFolder));
  fs::copy_file(release.exe, Path(relativeFolder + "/VL2208SL.EXE"),
                fs::copy_options::overwrite_existing);
  if (withArchive)
    fs::copy_file(release.zip, Path(relativeFolder + "/VL2208SL.ZIP"),
                  fs::copy_options::overwrite_existing);
}

int64_t Scenario::ReleaseLength() const {
  std::error_code error;
  // This measures the built release, not the copy on the drive. On failure file_size returns the
  // largest unsigned value, which the cast turns into -1.
  return static_cast<int64_t>(fs::file_size(Release().exe, error));
}

std::string Scenario::ComspecLog() const {
  return ReadHostText(root_.path() + "/comspec.log");
}

InstallerRun Scenario::Run(const std::string& keys, const std::string& startFolder,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           int descriptorLimit) const {
  InstallerOptions options;
  options.descriptorLimit = descriptorLimit;
  options.keys = keys;
  options.program = Path(startFolder + "/VL2208SL.EXE");
  options.directory = Path(startFolder);
  options.environment = {
      {"VELOMAR_DRIVE_C", drive_},
      {"COMSPEC", comspec_},
      {"PATH", kBin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")},
  };
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  return RunInstaller(options);
}

// ---- Looking at a run ----

const ScreenDump* ExitScreen(const std::vector<ScreenDump>& screens) {
  // The pointer returned leads into the caller's vector and is good only while that vector is
  // alive and unchanged.
  for (const ScreenDump& screen : screens)
    if (screen.reason == "exit") return &screen;
  return nullptr;
}

std::vector<const ScreenDump*> WaitScreens(const std::vector<ScreenDump>& screens) {
  std::vector<const ScreenDump*> waits;
  for (const ScreenDump& screen : screens)
    if (screen.reason == "wait") waits.push_back(&screen);
  return waits;
}

std::string Padded(const std::string& text, size_t width) {
  // Cutting and padding are both needed: at width 5, "ABCDEF" becomes "ABCDE" and "ABC" gets two
  // blanks.
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

std::string FieldOf(const ScreenDump& screen) {
  return screen.TextAt(17, 12, 56);
}

std::string MessageOf(const ScreenDump& screen) {
  return screen.TextAt(21, 5, 72);
}

void ExpectProductInstalled(const std::string& folder) {
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string path = folder + "/" + BuiltInFileName(entry);
    SCOPED_TRACE(path);
    struct stat info = {};
    // ASSERT_EQ leaves this function at the first missing file, while the checks below let the
    // loop go on to the next entry.
    ASSERT_EQ(stat(path.c_str(), &info), 0) << "not installed";
    // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message.
    EXPECT_TRUE(ReadHostText(path) == ExpectedProductFile(entry)) << "contents differ";
    EXPECT_EQ(info.st_mtime, ReleaseTime());
  }
}

// ---- In process ----

namespace {

// In the child, once the run has ended: how it ended, the keyboard buffer and the screens go to
// the result file.
void WriteResult(const std::string& path, const ProgramEnd& end) {
  std::ofstream out(path, std::ios::binary);
  // The parent reads this layout back word by word: "exit 0", then a "keys" line with four
  // hexadecimal digits per key, then the screen records. An exit code of -1 tells it that the
  // installer returned.
  out << "exit " << (end.returned ? -1 : end.code) << "\nkeys";
  char hex[8];
  for (uint16_t key : HostStuffedKeys()) {
    std::snprintf(hex, sizeof hex, " %04X", key);
    out << hex;
  }
  // The screen as it stands must come last, because RunInProcess labels the last record as the
  // exit screen.
  out << "\n" << HostTakeScreenRecords() << HostScreenRecord();
}

}  // namespace

InProcessRun RunInProcess(const std::string& release, const std::string& start,
                          const std::string& keys,
                          const std::vector<std::pair<std::string, std::string>>& environment) {
  InProcessRun run;
  TempFolder capture;
  const std::string resultPath = capture.path() + "/result";
  const std::string descriptorsPath = capture.path() + "/descriptors";
  // The child gets a copy of the parent's memory, so its results have to travel through the files
  // in capture. It leaves by _exit, so its own copy of capture does not delete the folder before
  // the parent has read it.
  const pid_t child = fork();
  if (child == 0) {
    unsetenv("NO_COLOR");
    for (const auto& [name, value] : environment) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    if (chdir(start.c_str()) != 0) _exit(127);
    // The reset runs before both descriptor lists are taken, so the two are comparable and a
    // difference comes from what happened in between.
    ResetInstallerForTest();
    const std::vector<std::string> before = OpenDescriptors();
    if (!TestFrontEnd().ScriptKeys(keys.c_str())) _exit(126);
    HostCaptureScreens();
    const ProgramEnd end = RunToEnd([&release] {
      char name[] = "velomar-install";
      char* argv[] = {name, nullptr};
      HostStart(1, argv, release.c_str());
      InstallerMain();
    });
    // Written before the reset below, while the keyboard buffer and the screens are still as the
    // run left them.
    WriteResult(resultPath, end);
    ResetInstallerForTest();
    // This list is taken before the stream below is opened, so that stream's own descriptor is not
    // reported as left over.
    const std::vector<std::string> after = OpenDescriptors();
    std::ofstream left(descriptorsPath, std::ios::binary);
    for (const std::string& descriptor : after) {
      if (std::find(before.begin(), before.end(), descriptor) == before.end()) {
        left << descriptor << "\n";
      }
    }
    // _exit runs no destructors and flushes no streams, so without this close the list could be
    // lost.
    left.close();
    // The child ends here, without the test program's own exit handlers.
    _exit(0);
  }
  if (child < 0) {
    run.failure = "cannot fork";
    return run;
  }
  // A guard against a hung run, not a speed goal.
  const time_t limit = std::time(nullptr) + 120;
  int status = 0;
  // WNOHANG makes waitpid return at once while the child still runs, which leaves room to check
  // the time between short sleeps.
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::time(nullptr) > limit) {
      kill(child, SIGKILL);
      // Even a killed child has to be waited for, or it would stay behind as a zombie.
      waitpid(child, &status, 0);
      run.failure = "the run did not end";
      return run;
    }
    usleep(2000);
  }
  std::istringstream left(ReadHostText(descriptorsPath));
  for (std::string descriptor; std::getline(left, descriptor);) {
    run.descriptorsLeft.push_back(descriptor);
  }
  std::istringstream result(ReadHostText(resultPath));
  std::string word, line;
  // A child that crashed or left early wrote no result. The status in the message is the raw wait
  // status, so on Linux an exit code of 127 from the failed chdir shows as 32512, which is 127 *
  // 256.
  if (!(result >> word >> run.exitCode) || word != "exit") {
    run.failure = "the run left no result (status " + std::to_string(status) + ")";
    // The extraction above may already have changed the exit code, so it is set back.
    run.exitCode = -1;
    return run;
  }
  if (run.exitCode < 0) {
    run.failure = "the installer returned instead of ending";
    return run;
  }
  // The first getline takes the rest of the "exit" line, the second the whole "keys" line. What
  // then remains in the stream is screen records.
  std::getline(result, line);
  std::getline(result, line);
  std::istringstream keyWords(line);
  keyWords >> word;
  while (keyWords >> word) run.keyboard.push_back(static_cast<uint16_t>(std::stoul(word, 0, 16)));
  std::ostringstream records;
  records << result.rdbuf();
  std::string error;
  if (!ParseScreenDumps(records.str(), run.screens, &error)) run.failure = error;
  if (!run.screens.empty()) {
    // Relabelling the last record lets ExitScreen find it and keeps WaitScreens from counting it
    // as a wait.
    run.screens.back().reason = "exit";
    run.screens.back().exitCode = run.exitCode;
  }
  return run;
}

// ---- tmpfs ----

TinyTmpfs::TinyTmpfs(int64_t bytes) {
  folder_ = parent_.path() + "/mount";
  fs::create_directories(folder_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  // Mounting usually needs privileges, so a refusal is kept in why_ for the test to report instead
  // of being treated as a failure here.
  if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("mounting a tmpfs is not allowed here: ") + std::strerror(errno);
  }
}

TinyTmpfs::~TinyTmpfs() {
  // This body runs before the members are destroyed, so the mount is gone when parent_ is cleaned
  // up. MNT_DETACH unhooks it even if something still uses it.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

// ---- A drive that fills up ----

namespace {

constexpr int64_t kMailerBytes = 300 * 1024;

}  // namespace

// The tmpfs holds 327680 bytes and the mailer takes 307200 of them, so at most 20480 remain for
// product files of 37532 bytes.
FullInstallDrive::FullInstallDrive() : tmpfs_(320 * 1024) {
  folder_ = tmpfs_.folder() + "/VELOMAR";
  if (!mounted()) return;
  fs::create_directories(folder_);
  WriteHostText(folder_ + "/VLMAILER.EXE", std::string(kMailerBytes, 'm'));
}

int64_t FullInstallDrive::Room() const {
  struct statvfs info = {};
  // Without the mount the folder was never created, so the call fails and the result is -1.
  if (statvfs(folder_.c_str(), &info) != 0) return -1;
  // With five free blocks of 4096 bytes this gives 20480 + 307200 = 327680.
  return static_cast<int64_t>(info.f_bavail * info.f_frsize) + kMailerBytes;
}

InstallerRun FullInstallDrive::Install(const Scenario& s) const {
  return s.Run(FreshInstallKeys("D:\\VELOMAR"), "INSTALL", {{"VELOMAR_DRIVE_D", tmpfs_.folder()}});
}
