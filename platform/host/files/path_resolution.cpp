#include "platform/host/files/path_resolution.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/host/files/beneath.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_drives.h"

namespace {

void (*resolvedHook)() = nullptr;

// One name of a path: as the user gave it, or a host name already found (the names of a current
// directory), which must match exactly.
struct Step {
  std::string name;
  bool found = false;
};

std::string Upper(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = HostUpper(c);
  return upper;
}

// The host name in a folder that a name stands for: the name itself when it is there, else the
// first case-insensitive match in byte order, so that the choice never depends on the order in
// which the host lists the folder. A live search of the folder (drive, names) knows the answer
// already, without a listing.
bool FindHostName(int folder, int drive, const std::vector<std::string>& names,
                  const std::string& name, bool exactOnly, std::string& found, struct stat& info) {
  // For a name as a search shows it (upper case) the search chose what the exact match would
  // have; for another spelling the exact match comes first.
  const bool searchable = !exactOnly && HostIsShortName(name);
  const std::string shown = searchable ? Upper(name) : std::string();
  const auto fromSearch = [&]() {
    const std::string* known = HostSnapshotHostName(drive, names, shown);
    if (known == nullptr || fstatat(folder, known->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
    found = *known;
    return true;
  };
  if (searchable && shown == name && fromSearch()) return true;
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    found = name;
    return true;
  }
  if (errno != ENOENT || exactOnly) return false;
  if (searchable && shown != name && fromSearch()) return true;
  DIR* dir = HostListFolder(folder);
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (!HostSameIgnoringCase(name, entry->d_name)) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any && fstatat(folder, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The given name, then its 8.3 form.
bool FindStep(int folder, int drive, const std::vector<std::string>& names, const Step& step,
              std::string& found, struct stat& info) {
  if (FindHostName(folder, drive, names, step.name, step.found, found, info)) return true;
  if (step.found) return false;
  const std::string cut = HostShortForm(step.name);
  return cut != step.name && FindHostName(folder, drive, names, cut, false, found, info);
}

// Follows a link (the last of names) from the drive's folder, staying inside it.
int FollowLink(int drive, const std::vector<std::string>& names, int flags) {
  const std::string relative = HostJoinNames(names, '/', false);
  return HostOpenBeneath(HostDriveRootFd(drive), relative.c_str(), flags,
                         HostDriveIsHostRoot(drive));
}

int16_t Walk(int drive, int start, const std::vector<std::string>& startNames,
             const std::vector<Step>& steps, HostLookup lookup, HostPath& out) {
  out.drive = drive;
  out.names = startNames;
  // The folder being walked: the start folder (borrowed) until a name leads into another one.
  HostFd opened;
  int folder = start;
  const auto keep = [&]() {
    out.folder = opened.valid() ? std::move(opened) : HostFd(fcntl(start, F_DUPFD_CLOEXEC, 0));
    return out.folder.valid() ? int16_t{0} : static_cast<int16_t>(-kDosPathNotFound);
  };
  if (steps.empty()) {  // the start folder itself
    if (fstat(start, &out.info) != 0) return -kDosPathNotFound;
    out.target = out.info;
    out.kind = HostObject::kFolder;
    return keep();
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    const Step& step = steps[i];
    if (!step.found && HostIsDeviceName(step.name)) {
      if (!last) return -kDosPathNotFound;
      out.kind = HostObject::kDevice;
      out.name = Upper(HostShortForm(step.name));
      return keep();
    }
    std::string host;
    struct stat info = {};
    if (!FindStep(folder, drive, out.names, step, host, info)) {
      if (!last) return -kDosPathNotFound;
      if (lookup == HostLookup::kExisting) return -kDosFileNotFound;
      out.kind = HostObject::kMissing;
      out.name = HostShortForm(step.name);
      out.names.push_back(out.name);
      return keep();
    }
    out.names.push_back(host);
    if (last) {
      out.name = host;
      out.info = info;
      out.target = info;
      if (S_ISLNK(info.st_mode)) {
        HostFd target(FollowLink(drive, out.names, O_PATH));
        out.kind = target.valid() && fstat(target.get(), &out.target) == 0
                       ? HostObject::kLinkInside
                       : HostObject::kLinkOutside;
        if (out.kind == HostObject::kLinkOutside) out.target = info;
      } else if (S_ISDIR(info.st_mode)) {
        out.kind = HostObject::kFolder;
      } else if (S_ISREG(info.st_mode)) {
        out.kind = HostObject::kFile;
      } else {
        out.kind = HostObject::kOther;
      }
      return keep();
    }
    HostFd next;
    if (S_ISLNK(info.st_mode)) {
      next.Reset(FollowLink(drive, out.names, O_PATH | O_DIRECTORY));
      if (!next.valid()) return errno == ENOTDIR ? -kDosPathNotFound : -kDosAccessDenied;
    } else if (S_ISDIR(info.st_mode)) {
      next.Reset(openat(folder, host.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return -kDosPathNotFound;
    } else {
      return -kDosPathNotFound;
    }
    opened = std::move(next);
    folder = opened.get();
  }
  return -kDosPathNotFound;  // not reached: the last step returns
}

}  // namespace

int16_t HostResolve(const char* dosPath, HostLookup lookup, HostPath& out) {
  out = HostPath{};
  if (dosPath == nullptr) return -kDosPathNotFound;
  const char* p = dosPath;
  int drive = HostCurrentDrive();
  const char letter = HostUpper(p[0]);
  if (letter >= 'A' && letter <= 'Z' && p[1] == ':') {
    drive = letter - 'A';
    p += 2;
  }
  if (!HostDriveMapped(drive)) return -kDosPathNotFound;
  // A relative path starts at the current directory's descriptor, unless its ".." climb above
  // it: then it starts at the drive's folder with the current directory's names.
  const bool relative = *p != '\\';
  bool fromCurrent = relative;
  const std::vector<std::string>& current = HostCurrentNames(drive);
  std::vector<Step> steps;
  bool named = false;
  for (;;) {
    const char* end = std::strchr(p, '\\');
    const std::string name(p, end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p));
    if (name.empty() || name == ".") {
      named = false;
    } else if (name == "..") {
      if (steps.empty() && fromCurrent) {
        fromCurrent = false;
        for (const std::string& host : current) steps.push_back(Step{host, true});
      }
      if (!steps.empty()) steps.pop_back();
      named = false;
    } else if (!HostIsDosName(name)) {
      return -kDosPathNotFound;
    } else {
      steps.push_back(Step{name, false});
      named = true;
    }
    if (end == nullptr) break;
    p = end + 1;
  }
  const int16_t result = fromCurrent
                             ? Walk(drive, HostCurrentFd(drive), current, steps, lookup, out)
                             : Walk(drive, HostDriveRootFd(drive), {}, steps, lookup, out);
  out.named = named;
  if (result == 0 && resolvedHook != nullptr) resolvedHook();
  return result;
}

int HostOpenFolder(const HostPath& path) noexcept {
  if (path.kind == HostObject::kFolder) {
    if (path.name.empty()) return fcntl(path.folder.get(), F_DUPFD_CLOEXEC, 0);
    return openat(path.folder.get(), path.name.c_str(),
                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (path.kind == HostObject::kLinkInside && S_ISDIR(path.target.st_mode)) {
    try {
      return FollowLink(path.drive, path.names, O_PATH | O_DIRECTORY);
    } catch (...) {
      return -1;
    }
  }
  errno = ENOTDIR;
  return -1;
}

int HostOpenTarget(const HostPath& path, int flags) noexcept {
  // O_NONBLOCK: should a pipe take the file's place meanwhile, the open must not wait for it.
  const int all = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  if (path.kind == HostObject::kFile) {
    fd = openat(path.folder.get(), path.name.c_str(), all | O_NOFOLLOW);
  } else if (path.kind == HostObject::kLinkInside && S_ISREG(path.target.st_mode)) {
    try {
      fd = FollowLink(path.drive, path.names, all);
    } catch (...) {
      errno = ENOMEM;
    }
  } else {
    errno = EACCES;
  }
  if (fd < 0) return -1;
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void HostSetResolvedHook(void (*hook)()) noexcept {
  resolvedHook = hook;
}
