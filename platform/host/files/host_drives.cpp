// The drive table: each mapped drive's folder and current directory, held open.
#include "platform/host/files/host_drives.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/host/files/dos_boundary.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_fd.h"
#include "platform/host/files/path_resolution.h"

namespace {

// root and current are set together when a drive is mapped; afterwards current and names must
// change together, since names is the only record of how current is reached from root.
struct Drive {
  std::string folder;              // canonical host folder; empty when not mapped
  HostFolderRef root;              // the folder, held open
  HostFolderRef current;           // the current directory, held open (at first the root)
  std::vector<std::string> names;  // the current directory, host names below the folder
};

struct DriveTable {
  Drive drives[kHostDriveCount];
  int current = 2;  // C:
};

DriveTable table;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A plain prefix is not enough: "/home/dos2" begins with "/home/dos" but lies beside it, so the
// prefix must end the path or be followed by a slash. The root is answered first because its own
// slash already uses up that position.
bool Inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

int HostCurrentDrive() noexcept {
  return table.current;
}

bool HostDriveMapped(int drive) noexcept {
  // The range test comes first because it guards the index; the accessors below rely on this for
  // negative or too large drives.
  return drive >= 0 && drive < kHostDriveCount && table.drives[drive].root != nullptr;
}

void HostSetCurrentDrive(int drive) noexcept {
  if (HostDriveMapped(drive)) table.current = drive;
}

// The descriptor stays owned by the held folder, so the caller must not close it.
int HostDriveRootFd(int drive) noexcept {
  return HostDriveMapped(drive) ? table.drives[drive].root->get() : -1;
}

int HostCurrentFd(int drive) noexcept {
  return HostDriveMapped(drive) ? table.drives[drive].current->get() : -1;
}

HostFolderRef HostDriveRoot(int drive) noexcept {
  return HostDriveMapped(drive) ? table.drives[drive].root : nullptr;
}

// The returned reference keeps the folder open even if the drive changes its directory while the
// caller still walks from it.
HostFolderRef HostCurrentFolder(int drive) noexcept {
  return HostDriveMapped(drive) ? table.drives[drive].current : nullptr;
}

bool HostDriveIsHostRoot(int drive) noexcept {
  return HostDriveMapped(drive) && table.drives[drive].folder == "/";
}

// Unlike its neighbours this checks nothing: drive must be from 0 to 25. The reference is into the
// table, so its contents change with the drive's next change of directory.
const std::vector<std::string>& HostCurrentNames(int drive) noexcept {
  return table.drives[drive].names;
}

int HostSetCurrentFolder(int drive, HostFolderRef folder, const std::vector<std::string>& names) {
  if (!HostDriveMapped(drive) || folder == nullptr) {
    errno = ENOTDIR;
    return -1;
  }
  // Measured without drive letter and leading backslash, and before anything is assigned, so a
  // refusal leaves the old directory in place.
  if (HostJoinNames(names, '\\', false).size() > 63) {
    errno = ENAMETOOLONG;
    return -1;
  }
  table.drives[drive].current = std::move(folder);
  table.drives[drive].names = names;
  return 0;
}

std::string HostJoinNames(const std::vector<std::string>& names, char separator, bool upper) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += separator;
    for (const char c : name) joined += upper ? HostUpper(c) : c;
  }
  return joined;
}

void HostResetDrives() noexcept {
  for (Drive& drive : table.drives) drive = Drive{};
  table.current = 2;
  HostCloseAllFiles();
  HostFreeAllSnapshots();
  HostForgetFolders();
}

bool HostMapDrive(char letter, const char* hostFolder) noexcept {
  const char upper = HostUpper(letter);
  if (upper < 'A' || upper > 'Z' || hostFolder == nullptr) return false;
  return HostAtBoundary(false, [&] {
    char* real = realpath(hostFolder, nullptr);
    if (real == nullptr) return false;
    const std::string folder = real;
    free(real);
    // Adopting finds a folder already held by its identity, so two letters mapped to one host
    // folder share a single descriptor and index.
    HostFolderRef root = HostFolderAdopt(open(folder.c_str(), kFolderFlags));
    if (root == nullptr) return false;
    // The table is touched only once the folder is open, so a path that fails to resolve or open
    // leaves an earlier mapping of the letter as it was.
    Drive& drive = table.drives[upper - 'A'];
    drive.folder = folder;
    drive.root = root;
    drive.current = std::move(root);
    drive.names.clear();
    return true;
  });
}

std::string HostDriveFolder(int drive) {
  return HostDriveMapped(drive) ? table.drives[drive].folder : std::string();
}

bool HostSetCurrent(const char* dosDirectory, int16_t* error) noexcept {
  int16_t ignored = 0;
  int16_t& why = error != nullptr ? *error : ignored;
  why = HostAtBoundary(kHostNoMemory, [&] {
    HostPath path;
    if (HostChase(dosDirectory, kHostChaseFolder, path, HostTakeFound()) != 0 ||
        HostSetCurrentFolder(path.drive, path.directory, path.names) != 0) {
      // What is no directory is not found; a missing last name is as a missing file.
      return HostDosFailure(kDosFileNotFound);
    }
    // Comes last, so a failed chase or a directory that is too long does not switch drives either.
    table.current = path.drive;
    // Typed because both returns of the lambda must deduce the same type; a bare 0 would be an
    // int.
    return int16_t{0};
  });
  return why == 0;
}

bool HostPathOf(const char* dosPath, std::string& hostPath) {
  HostPath path;
  if (HostChase(dosPath, kHostChaseMayBeNew, path, HostTakeFound()) != 0) return false;
  if (path.kind == HostObject::kDevice || path.kind == HostObject::kLinkOutside) return false;
  char link[64];
  // The held folder's descriptor is turned back into a path through its /proc entry. Only the
  // folder is resolved this way; the last name is appended as it is, because it may not exist yet.
  snprintf(link, sizeof link, "/proc/self/fd/%d", path.folder->get());
  char* real = realpath(link, nullptr);
  if (real == nullptr) return false;
  hostPath = real;
  free(real);
  if (!path.name.empty()) hostPath += (hostPath == "/" ? "" : "/") + path.name;
  return true;
}

// Works on the text alone and never looks at the disk, so links in hostPath are not resolved.
int16_t HostDosPathOf(const std::string& hostPath, std::string& dosPath) {
  if (hostPath.empty() || hostPath[0] != '/') return -kDosInvalidDrive;
  int best = -1;
  for (int drive = 0; drive < kHostDriveCount; ++drive) {
    const std::string& folder = table.drives[drive].folder;
    if (folder.empty() || !Inside(hostPath, folder)) continue;
    if (best < 0 || folder.size() > table.drives[best].folder.size()) best = drive;
  }
  if (best < 0) return -kDosInvalidDrive;
  std::vector<std::string> names;
  const std::string& folder = table.drives[best].folder;
  // Skips the folder and its slash. For /home/dos that is 10, past the end when hostPath is the
  // folder itself, so no names are collected and the result is just "C:\".
  size_t start = folder == "/" ? 1 : folder.size() + 1;
  while (start < hostPath.size()) {
    size_t end = hostPath.find('/', start);
    if (end == std::string::npos) end = hostPath.size();
    if (end > start) names.push_back(hostPath.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& name : names) {
    if (!HostIsDosName(name) || HostIsDeviceName(name)) return -kDosPathNotFound;
  }
  dosPath =
      std::string(1, static_cast<char>('A' + best)) + ":\\" + HostJoinNames(names, '\\', false);
  return 0;
}

int16_t HostDosError(int hostErrno, int16_t notFound) noexcept {
  switch (hostErrno) {
    case ENOENT:
      return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case ENOMEM:
      return kDosInsufficientMemory;
    case EROFS:
      return kDosWriteProtected;
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
      return kDosNotReady;
    case ETXTBSY:
      return kDosSharingViolation;
    case EXDEV:
      return kDosNotSameDevice;
    default:  // EACCES, EPERM, EEXIST, EISDIR, ENOTEMPTY, EBUSY, ENOSPC, ...
      return kDosAccessDenied;
  }
}

// These errnos also have DOS codes of their own in HostDosError, outside its default case, so a
// failure recognised here keeps a telling code.
bool HostFault(int hostErrno) noexcept {
  switch (hostErrno) {
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOTCONN:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

// Reads errno, so it must run before any other call that could overwrite it.
int16_t HostDosFailure(int16_t notFound) noexcept {
  return static_cast<int16_t>(-HostDosError(errno, notFound));
}
