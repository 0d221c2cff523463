// The host's entry: the numeric settings checked, the drives from VELOMAR_DRIVE_<L> (or their
// defaults), the start directory and the program's own path seen through them, and the command
// tail.
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/files/dos_names.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_main.h"
#include "platform/host/host_process.h"
#include "platform/host/host_settings.h"
#include "platform/host/terminal/host_terminal.h"

namespace {

constexpr int kRefusal = 200;

[[noreturn]] void Refuse(const std::string& line) {
  std::fprintf(stderr, "velomar-install: %s\n", line.c_str());
  std::exit(kRefusal);
}

std::string Canonical(const char* path) {
  char* real = realpath(path, nullptr);
  if (real == nullptr) return std::string();
  std::string canonical = real;
  free(real);
  return canonical;
}

// The absolute form of the release path, taken now, before anything changes directory. A file
// that does not exist keeps its name under its canonical folder, so that opening it fails later
// with the installer's own message.
std::string AbsoluteRelease(const char* releasePath) {
  std::string path;
  if (releasePath != nullptr && releasePath[0] != '\0') {
    path = releasePath;
  } else {
    path = Canonical("/proc/self/exe");
    if (path.empty()) return path;
  }
  if (path[0] != '/') {
    const std::string here = Canonical(".");
    path = (here == "/" ? std::string() : here) + "/" + path;
  }
  const std::string canonical = Canonical(path.c_str());
  if (!canonical.empty()) return canonical;
  const size_t slash = path.rfind('/');
  const std::string folder = Canonical(slash == 0 ? "/" : path.substr(0, slash).c_str());
  if (folder.empty()) return path;
  return (folder == "/" ? std::string() : folder) + path.substr(slash);
}

// The folder of drive C: when VELOMAR_DRIVE_C is unset: the user's own, in the data folder of
// the XDG base directories ($XDG_DATA_HOME, an absolute path, or ~/.local/share), made on first
// use as that convention makes folders (0700). Empty when there is no home to put it in.
std::string UserDriveC() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string folder;
  if (data != nullptr && data[0] == '/') {
    folder = data;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    folder = std::string(home) + "/.local/share";
  }
  return folder + "/velomar/drive_c";
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Each letter whose variable is set maps to its folder, and an empty value leaves the letter
// unmapped. Unset, C: is the user's own folder and Z: the host's root, as DOS emulators on
// Linux set them up: the installer's own examples (C:\VELOMAR) stay in the user's files, and a
// release started anywhere on the host is still on a drive.
void MapDrives() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("VELOMAR_DRIVE_") + letter;
    const char* folder = std::getenv(variable.c_str());
    if (folder == nullptr) continue;
    if (folder[0] != '\0' && !HostMapDrive(letter, folder)) {
      Refuse(variable + "=" + folder + " is not a folder");
    }
  }
  if (std::getenv("VELOMAR_DRIVE_C") == nullptr) {
    const std::string own = UserDriveC();
    if (own.empty()) Refuse("drive C: needs a home folder (set HOME, or VELOMAR_DRIVE_C)");
    if (!MakeFolders(own) || !HostMapDrive('C', own.c_str()))
      Refuse("the folder " + own + " of drive C: cannot be made (set VELOMAR_DRIVE_C)");
  }
  if (std::getenv("VELOMAR_DRIVE_Z") == nullptr) HostMapDrive('Z', "/");
}

// The descriptors a run needs at least: the standard three, one held for each mapped drive, and
// five for the calls themselves (the release, a file written, a folder on the way, its listing,
// one more for a link or a copy). Below that the run would fail at some call with "too many
// open files", where DOS, which needs no descriptor for a search, would have gone on: it is
// refused at once instead.
void RefuseTooFewDescriptors() {
  int mapped = 0;
  for (int drive = 0; drive < kHostDriveCount; ++drive) mapped += HostDriveMapped(drive) ? 1 : 0;
  const rlim_t needed = static_cast<rlim_t>(3 + mapped + 5);
  struct rlimit limit = {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return;
  Refuse("too many open files: the installer needs " + std::to_string(needed) +
         " file descriptors, and may have " + std::to_string(limit.rlim_cur) + " (ulimit -n)");
}

timespec StartTime = {};

// A host path as a shell word, quoted when it holds anything a shell would read.
std::string ShellWord(const std::string& path) {
  if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                             "/._+-,:@%") == std::string::npos)
    return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A path under the home folder as the user knows it ("~/.local/..."), for shorter lines.
std::string Abbreviated(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/' || home[1] == '\0') return path;
  const std::string prefix = std::string(home) + "/";
  return path.rfind(prefix, 0) == 0 ? "~/" + path.substr(prefix.size()) : path;
}

// The same as a shell word: the tilde outside the quotes, where the shell expands it.
std::string AbbreviatedShellWord(const std::string& path) {
  const std::string shown = Abbreviated(path);
  return shown.rfind("~/", 0) == 0 ? "~/" + ShellWord(shown.substr(2)) : ShellWord(path);
}

// The terminal's rows and columns (80x25 where it cannot be asked).
void TerminalRowsColumns(int& rows, int& columns) {
  winsize size = {};
  rows = 25;
  columns = 80;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

int RowsOf(const std::string& line, int columns) {
  return line.empty() ? 1 : static_cast<int>((line.size() + columns - 1) / columns);
}

// After an installation shown on the terminal, below its last screen (which stays as it is)
// the user is told where the files are on the host and how to run Velomar there, in the rows
// that the terminal has below the installer's last line, one kept for the shell's prompt: the
// final screen never scrolls, whatever the paths' lengths (an 80x25 terminal has two such rows).
// What does not fit is left out, the folder first. The mark of a completed installation is the
// product's program written during this run in the directory the installer ends in (the install
// directory); a cancellation or a refusal never writes it.
void SayWhereInstalled(int status, void*) {
  if (status != 0 || !HostShownOnTerminal()) return;
  std::string program;
  struct stat written = {};
  if (!HostPathOf("VL.EXE", program) || stat(program.c_str(), &written) != 0) return;
  const timespec changed = written.st_ctim;
  if (changed.tv_sec < StartTime.tv_sec ||
      (changed.tv_sec == StartTime.tv_sec && changed.tv_nsec < StartTime.tv_nsec))
    return;
  // DOSBox gets the same drive at the same letter, so that the product sees the DOS paths it was
  // installed with (its install directory, the remembered directories); a folder given to it
  // becomes its C:.
  const std::string folder = program.substr(0, program.rfind('/'));
  const int drive = HostCurrentDrive();
  const std::string letter(1, static_cast<char>('a' + drive));
  const std::string root = HostDriveFolder(drive);
  const std::string directory = "cd \\" + HostJoinNames(HostCurrentNames(drive), '\\', true);
  const std::string mount =
      drive == 2 ? AbbreviatedShellWord(root)
                 : "-c " +
                       ShellWord("mount " + letter + " " +
                                 (root.find(' ') == std::string::npos ? root : '"' + root + '"')) +
                       " -c " + letter + ":";
  const std::string where =
      "Velomar 2208 is installed in " + Abbreviated(folder.empty() ? "/" : folder) + ".";
  const std::string run = "To run it: dosbox " + mount + " -c " + ShellWord(directory) + " -c vl";
  int rows = 0, columns = 0;
  TerminalRowsColumns(rows, columns);
  // The installer's last line is line 23 of its screen (a fresh install leaves the cursor there,
  // an upgrade's message ends on line 22).
  const int room = rows - 22 - 1;
  std::string said;
  if (RowsOf(where, columns) + RowsOf(run, columns) <= room) {
    said = where + "\n" + run;
  } else if (RowsOf(run, columns) <= room) {
    said = run;
  } else if (RowsOf(where, columns) <= room) {
    said = where;
  } else {
    said = "Velomar 2208 is installed; its folder's name is too long to show here.";
  }
  std::printf("%s\n", said.c_str());
  std::fflush(stdout);
}

}  // namespace

void HostStart(int argc, char** argv, const char* releasePath) {
  if (const std::string unreadable = HostUnreadableSetting(); !unreadable.empty())
    Refuse(unreadable);
  HostResetDrives();
  const std::string release = AbsoluteRelease(releasePath);
  MapDrives();
  RefuseTooFewDescriptors();

  const std::string here = Canonical(".");
  if (here.empty()) Refuse("the current directory no longer exists");
  std::string start;
  const int16_t placed = HostDosPathOf(here, start);
  if (placed == -kDosInvalidDrive) {
    Refuse("the current directory " + here + " is not on a mapped DOS drive (set VELOMAR_DRIVE_C)");
  }
  if (placed != 0) Refuse("the current directory " + here + " has a name DOS cannot use");
  if (int16_t error = 0; !HostSetCurrent(start.c_str(), &error)) {
    if (error == -kDosTooManyOpenFiles) {
      Refuse("the current directory " + here + " cannot be entered: too many open files");
    }
    if (error != -kDosPathNotFound && error != -kDosFileNotFound) {
      Refuse("the current directory " + here + " cannot be entered (DOS error " +
             std::to_string(-error) + ")");
    }
    Refuse("the current directory " + here +
           " is too deep for DOS (at most 63 characters below the drive)");
  }

  if (!release.empty()) {
    std::string program;
    const int16_t found = HostDosPathOf(release, program);
    if (found == -kDosInvalidDrive) {
      Refuse("the release file " + release + " is not on a mapped DOS drive (set VELOMAR_DRIVE_C)");
    }
    if (found != 0 || program.size() > 127) {
      Refuse("the release file " + release + " has a path DOS cannot use");
    }
    // A directory search, which gives the release's real length, shows only 8.3 names. The
    // installer started on its own (no release named) goes on, to refuse as MS-DOS would.
    const std::string name = release.substr(release.find_last_of('/') + 1);
    const bool named = releasePath != nullptr && releasePath[0] != '\0';
    if (named && !HostIsShortName(name)) {
      Refuse("the release file " + release + " needs a DOS name of at most 8.3 characters");
    }
    HostSetProgramPath(program.c_str());
  }
  HostSetCommandTail(argc, argv);
  // The coarse clock, which file times are taken from: never later than a file written after it.
  clock_gettime(CLOCK_REALTIME_COARSE, &StartTime);
  static bool sayWatched = false;
  if (!sayWatched) on_exit(SayWhereInstalled, nullptr);
  sayWatched = true;
}
