// Drive mapping and the resolution of DOS paths to host paths.
#include "platform/host/files/host_drives.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

struct Drive {
  std::string folder;                // canonical host folder; empty when not mapped
  std::vector<std::string> current;  // the current directory, host names below the folder
};

struct DriveTable {
  Drive drives[kHostDriveCount];
  int current = 2;  // C:
};

DriveTable table;

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool SameIgnoringCase(const std::string& dosName, const char* hostName) {
  size_t i = 0;
  for (; i < dosName.size(); ++i) {
    if (hostName[i] == '\0' || HostUpper(dosName[i]) != HostUpper(hostName[i])) return false;
  }
  return hostName[i] == '\0';
}

// The host name in folder that a DOS name stands for: the exact name when it is there, else the
// first case-insensitive match in byte order, so that the choice never depends on the order in
// which the host lists the folder.
bool FindHostName(const std::string& folder, const std::string& name, std::string& found,
                  struct stat& link) {
  if (lstat(Join(folder, name).c_str(), &link) == 0) {
    found = name;
    return true;
  }
  if (errno != ENOENT) return false;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (!SameIgnoringCase(name, entry->d_name)) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any && lstat(Join(folder, found).c_str(), &link) == 0;
}

bool Inside(const std::string& canonical, const std::string& folder) {
  if (folder == "/") return true;
  return canonical.compare(0, folder.size(), folder) == 0 &&
         (canonical.size() == folder.size() || canonical[folder.size()] == '/');
}

int16_t Walk(int drive, const std::vector<std::string>& names, HostLookup lookup, HostPath& out) {
  out = HostPath{};
  out.drive = drive;
  const std::string& root = table.drives[drive].folder;
  out.host = root;
  if (stat(root.c_str(), &out.info) != 0) return -kDosPathNotFound;
  out.exists = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    std::string found;
    struct stat link = {};
    if (!FindHostName(out.host, names[i], found, link)) {
      if (!last) return -kDosPathNotFound;
      if (lookup == HostLookup::kExisting) return -kDosFileNotFound;
      out.names.push_back(names[i]);
      out.host = Join(out.host, names[i]);
      out.exists = false;
      out.info = {};
      return 0;
    }
    const std::string next = Join(out.host, found);
    struct stat info = link;
    if (S_ISLNK(link.st_mode)) {
      // A link may point anywhere inside the drive; one that leads out of it (or nowhere, where a
      // create would follow it out) is refused.
      char* real = realpath(next.c_str(), nullptr);
      const bool inside = real != nullptr && Inside(real, root);
      free(real);
      if (!inside || stat(next.c_str(), &info) != 0) return -kDosAccessDenied;
    }
    if (!last && !S_ISDIR(info.st_mode)) return -kDosPathNotFound;
    out.names.push_back(found);
    out.host = next;
    out.info = info;
  }
  return 0;
}

}  // namespace

char HostUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool HostIsShortName(const std::string& name) noexcept {
  const size_t dot = name.find('.');
  const size_t stem = dot == std::string::npos ? name.size() : dot;
  const size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (stem < 1 || stem > 8) return false;
  if (dot != std::string::npos && (extension < 1 || extension > 3)) return false;
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  return HostIsDosName(name);
}

bool HostIsDosName(const std::string& name, bool wildcards) noexcept {
  if (name.empty()) return false;
  bool onlyDots = true;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '.') onlyDots = false;
    if (c <= 0x20 || std::strchr("\"+,/:;<=>[\\]|", c) != nullptr) return false;
    if ((c == '*' || c == '?') && !wildcards) return false;
  }
  return !onlyDots;
}

int16_t HostResolve(const char* dosPath, HostLookup lookup, HostPath& out) {
  out = HostPath{};
  if (dosPath == nullptr) return -kDosPathNotFound;
  const char* p = dosPath;
  int drive = table.current;
  const char letter = HostUpper(p[0]);
  if (letter >= 'A' && letter <= 'Z' && p[1] == ':') {
    drive = letter - 'A';
    p += 2;
  }
  if (!HostDriveMapped(drive)) return -kDosPathNotFound;
  std::vector<std::string> names;
  if (*p != '\\') names = table.drives[drive].current;
  // "." and ".." are taken apart here, on the DOS names, so ".." stops at the drive's root and
  // never reaches the host. Repeated backslashes count as one.
  bool named = false;
  for (;;) {
    const char* end = std::strchr(p, '\\');
    const std::string name(p, end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p));
    if (name.empty() || name == ".") {
      named = false;
    } else if (name == "..") {
      if (!names.empty()) names.pop_back();
      named = false;
    } else if (!HostIsDosName(name)) {
      return -kDosPathNotFound;
    } else {
      names.push_back(name);
      named = true;
    }
    if (end == nullptr) break;
    p = end + 1;
  }
  const int16_t result = Walk(drive, names, lookup, out);
  out.named = named;
  return result;
}

int16_t HostResolveNames(int drive, const std::vector<std::string>& names, HostPath& out) {
  out = HostPath{};
  if (!HostDriveMapped(drive)) return -kDosPathNotFound;
  for (const std::string& name : names) {
    if (!HostIsDosName(name)) return -kDosPathNotFound;
  }
  const int16_t result = Walk(drive, names, HostLookup::kExisting, out);
  out.named = !names.empty();
  return result;
}

int HostCurrentDrive() noexcept {
  return table.current;
}

bool HostDriveMapped(int drive) noexcept {
  return drive >= 0 && drive < kHostDriveCount && !table.drives[drive].folder.empty();
}

const std::vector<std::string>& HostCurrentNames(int drive) noexcept {
  return table.drives[drive].current;
}

void HostSetCurrentDrive(int drive) noexcept {
  if (HostDriveMapped(drive)) table.current = drive;
}

bool HostSetCurrentNames(int drive, const std::vector<std::string>& names) noexcept {
  if (!HostDriveMapped(drive) || HostJoinNames(names, false).size() > 63) return false;
  table.drives[drive].current = names;
  return true;
}

std::string HostJoinNames(const std::vector<std::string>& names, bool upper) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += '\\';
    for (const char c : name) joined += upper ? HostUpper(c) : c;
  }
  return joined;
}

void HostResetDrives() noexcept {
  for (Drive& drive : table.drives) drive = Drive{};
  table.current = 2;
  HostCloseAllFiles();
}

bool HostMapDrive(char letter, const char* hostFolder) noexcept {
  const char upper = HostUpper(letter);
  if (upper < 'A' || upper > 'Z' || hostFolder == nullptr) return false;
  char* real = realpath(hostFolder, nullptr);
  if (real == nullptr) return false;
  struct stat info = {};
  const bool folder = stat(real, &info) == 0 && S_ISDIR(info.st_mode);
  if (folder) table.drives[upper - 'A'] = Drive{real, {}};
  free(real);
  return folder;
}

std::string HostDriveFolder(int drive) {
  return HostDriveMapped(drive) ? table.drives[drive].folder : std::string();
}

bool HostSetCurrent(const char* dosDirectory) noexcept {
  HostPath path;
  if (HostResolve(dosDirectory, HostLookup::kExisting, path) != 0) return false;
  if (!S_ISDIR(path.info.st_mode) || !HostSetCurrentNames(path.drive, path.names)) return false;
  table.current = path.drive;
  return true;
}

bool HostPathOf(const char* dosPath, std::string& hostPath) {
  HostPath path;
  if (HostResolve(dosPath, HostLookup::kMayBeNew, path) != 0) return false;
  hostPath = path.host;
  return true;
}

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
  size_t start = folder == "/" ? 1 : folder.size() + 1;
  while (start < hostPath.size()) {
    size_t end = hostPath.find('/', start);
    if (end == std::string::npos) end = hostPath.size();
    if (end > start) names.push_back(hostPath.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& name : names) {
    if (!HostIsDosName(name)) return -kDosPathNotFound;
  }
  dosPath = std::string(1, static_cast<char>('A' + best)) + ":\\" + HostJoinNames(names, false);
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
      return kDosNotReady;
    case ETXTBSY:
      return kDosSharingViolation;
    case EXDEV:
      return kDosNotSameDevice;
    default:  // EACCES, EPERM, EEXIST, EISDIR, ENOTEMPTY, EBUSY, ENOSPC, ...
      return kDosAccessDenied;
  }
}
