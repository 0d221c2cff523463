// The host's entry: the drives from VELOMAR_DRIVE_<L>, the start directory and the program's own
// path seen through them, and the command tail.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/files/dos_names.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_main.h"
#include "platform/host/host_process.h"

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

void MapDrives() {
  bool any = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("VELOMAR_DRIVE_") + letter;
    const char* folder = std::getenv(variable.c_str());
    if (folder == nullptr || folder[0] == '\0') continue;
    if (!HostMapDrive(letter, folder)) {
      Refuse(variable + "=" + folder + " is not a folder");
    }
    any = true;
  }
  if (!any) HostMapDrive('C', "/");
}

}  // namespace

void HostStart(int argc, char** argv, const char* releasePath) {
  HostResetDrives();
  const std::string release = AbsoluteRelease(releasePath);
  MapDrives();

  const std::string here = Canonical(".");
  if (here.empty()) Refuse("the current directory no longer exists");
  std::string start;
  const int16_t placed = HostDosPathOf(here, start);
  if (placed == -kDosInvalidDrive) {
    Refuse("the current directory " + here + " is not on a mapped DOS drive (set VELOMAR_DRIVE_C)");
  }
  if (placed != 0) Refuse("the current directory " + here + " has a name DOS cannot use");
  if (!HostSetCurrent(start.c_str())) {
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
}
