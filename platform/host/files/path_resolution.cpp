#include "platform/host/files/path_resolution.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_services.h"
#include "platform/host/files/beneath.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/host_drives.h"

namespace {

void (*resolvedHook)() = nullptr;

// One name of a path: as the user gave it, or a host name already found (the names of a current
// directory), which must match exactly.
struct Step {
  std::string name;
  bool found = false;
};

// What a lookup of a name came to: found, not there, or the host's failure to look (an errno
// that HostFault knows), which is the call's error.
struct Lookup {
  bool found = false;
  int fault = 0;
};

Lookup Found() {
  return {true, 0};
}
Lookup Absent() {
  return {false, 0};
}
// A stat of the name that failed: not there (or not for DOS to reach), or a fault.
Lookup StatFailed() {
  return {false, HostFault(errno) ? errno : 0};
}

// The host name in a folder that a name stands for, through the folder's index: the same
// spelling when it is there, else the first case-insensitive match in byte order, so that the
// choice never depends on the order in which the host lists the folder. A folder one may pass
// through but not read still finds the name in its own spelling; a listing that fails otherwise
// fails the lookup.
Lookup FindHostName(HostFolder& folder, const std::string& name, std::string& found,
                    struct stat& info) {
  const std::string key = HostFoldedName(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::vector<std::string>* hosts = folder.NamesFor(key);
    if (hosts == nullptr) {
      if (errno == ENOENT) return Absent();
      if (errno != EACCES && errno != EPERM) return {false, errno != 0 ? errno : EIO};
      found = name;
      if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return Found();
      return StatFailed();
    }
    const bool same = std::find(hosts->begin(), hosts->end(), name) != hosts->end();
    found = same ? name : hosts->front();
    if (HostTakeSeen(folder, found, info)) return Found();
    if (fstatat(folder.get(), found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return Found();
    if (errno != ENOENT) return StatFailed();
    folder.Forget();  // removed behind the index
  }
  return Absent();
}

bool IsFolderOrLinkToOne(int drive, const HostFolder& folder, const std::string& name,
                         const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return true;
  if (!S_ISLNK(info.st_mode)) return false;
  HostFd target(HostFollowLink(drive, folder, name, O_PATH | O_DIRECTORY));
  return target.valid();
}

// A name of a path: in its 8.3 form, or as given when that is a host folder. A host name found
// before (the current directory's) must match exactly. An existing object may also be named in
// its exact host spelling, as the program's own path is (host names kept as they are); what is
// made anew always gets the 8.3 form.
Lookup FindStep(int drive, HostFolder& folder, const Step& step, bool existing, std::string& found,
                struct stat& info) {
  if (step.found) {
    found = step.name;
    if (fstatat(folder.get(), step.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return Found();
    return StatFailed();
  }
  const std::string cut = HostShortForm(step.name);
  if (cut != step.name) {
    if (existing && fstatat(folder.get(), step.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      found = step.name;
      return Found();
    }
    const Lookup whole = FindHostName(folder, step.name, found, info);
    if (whole.fault != 0) return whole;
    if (whole.found && IsFolderOrLinkToOne(drive, folder, found, info)) return Found();
  }
  return FindHostName(folder, cut, found, info);
}

// A name that a folder lacks may be in a folder beside it whose name folds to the same DOS name
// (Data beside DATA): to DOS they are one folder. The other spellings are tried in byte order,
// and the one that holds the name becomes the folder walked, under its own host name.
Lookup FindInTwins(int drive, HostPath& out, HostFolderRef& folder, const Step& step, bool existing,
                   std::string& found, struct stat& info) {
  const std::vector<std::string>* spellings =
      out.parent->NamesFor(HostFoldedName(out.folderName), false);
  if (spellings == nullptr || spellings->size() < 2) return Absent();
  const std::vector<std::string> twins = *spellings;  // the lookups below may renew the index
  for (const std::string& twin : twins) {
    struct stat twinInfo = {};
    if (twin == out.folderName ||
        fstatat(out.parent->get(), twin.c_str(), &twinInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(twinInfo.st_mode)) {
      continue;
    }
    HostFolderRef other = HostFolderAt(*out.parent, twin, twinInfo);
    if (other == nullptr) {
      if (HostFault(errno)) return {false, errno};
      continue;
    }
    const Lookup lookup = FindStep(drive, *other, step, existing, found, info);
    if (lookup.fault != 0) return lookup;
    if (!lookup.found) continue;
    folder = std::move(other);
    out.folderName = twin;
    out.names.back() = twin;
    return lookup;
  }
  return Absent();
}

// The DOS error of a host failure met on the way (positive).
int16_t FaultError(int error) {
  return HostDosError(error, kDosPathNotFound);
}

int16_t Walk(int drive, HostFolderRef start, const std::vector<std::string>& startNames,
             const std::vector<Step>& steps, HostLookup lookup, HostPath& out) {
  out.drive = drive;
  out.names = startNames;
  if (start == nullptr) return HostFault(errno) ? -FaultError(errno) : -kDosPathNotFound;
  // The folder being walked: the start folder until a name leads into another one.
  HostFolderRef folder = std::move(start);
  if (steps.empty()) {  // the start folder itself
    if (fstat(folder->get(), &out.info) != 0) return -kDosPathNotFound;
    out.target = out.info;
    out.kind = HostObject::kFolder;
    out.folder = std::move(folder);
    return 0;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    const Step& step = steps[i];
    if (!step.found && HostIsDeviceName(step.name)) {
      if (!last) return -kDosPathNotFound;
      out.kind = HostObject::kDevice;
      out.name = HostFoldedName(HostShortForm(step.name));
      out.folder = std::move(folder);
      return 0;
    }
    std::string host;
    struct stat info = {};
    const bool existing = !last || lookup == HostLookup::kExisting;
    Lookup found = FindStep(drive, *folder, step, existing, host, info);
    if (found.fault == 0 && !found.found && out.parent != nullptr) {
      found = FindInTwins(drive, out, folder, step, existing, host, info);
    }
    if (found.fault != 0) return -FaultError(found.fault);
    if (!found.found) {
      if (!last) return -kDosPathNotFound;
      if (lookup == HostLookup::kExisting) return -kDosFileNotFound;
      out.kind = HostObject::kMissing;
      out.name = HostShortForm(step.name);
      out.names.push_back(out.name);
      out.folder = std::move(folder);
      return 0;
    }
    out.names.push_back(host);
    if (last) {
      out.name = host;
      out.info = info;
      out.target = info;
      if (S_ISLNK(info.st_mode)) {
        HostFd target(HostFollowLink(drive, *folder, host, O_PATH));
        if (!target.valid() && HostFault(errno)) return -FaultError(errno);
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
      out.folder = std::move(folder);
      return 0;
    }
    HostFolderRef next;
    if (S_ISLNK(info.st_mode)) {
      const int fd = HostFollowLink(drive, *folder, host, O_PATH | O_DIRECTORY);
      if (fd < 0 && HostFault(errno)) return -FaultError(errno);
      if (fd < 0) return errno == ENOTDIR ? -kDosPathNotFound : -kDosAccessDenied;
      next = HostFolderAdopt(fd);
    } else if (S_ISDIR(info.st_mode)) {
      next = HostFolderAt(*folder, host, info);
    }
    if (next == nullptr) return HostFault(errno) ? -FaultError(errno) : -kDosPathNotFound;
    out.parent = S_ISDIR(info.st_mode) ? folder : nullptr;
    out.folderName = S_ISDIR(info.st_mode) ? host : std::string();
    folder = std::move(next);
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
  int16_t result = -kDosPathNotFound;
  try {
    result = fromCurrent ? Walk(drive, HostCurrentFolder(drive), current, steps, lookup, out)
                         : Walk(drive, HostDriveRoot(drive), {}, steps, lookup, out);
  } catch (...) {  // out of memory
    HostForgetSeen();
    out = HostPath{};
    return -kDosPathNotFound;
  }
  HostForgetSeen();
  out.named = named;
  if (result == 0 && resolvedHook != nullptr) resolvedHook();
  return result;
}

int HostOpenFolder(const HostPath& path) noexcept {
  if (path.folder == nullptr) return -1;
  if (path.kind == HostObject::kFolder) {
    const int folder = path.folder->get();
    if (path.name.empty()) return HostWithRoom([&] { return fcntl(folder, F_DUPFD_CLOEXEC, 0); });
    return HostWithRoom([&] {
      return openat(folder, path.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
  }
  if (path.kind == HostObject::kLinkInside && S_ISDIR(path.target.st_mode)) {
    return HostFollowLink(path.drive, *path.folder, path.name, O_PATH | O_DIRECTORY);
  }
  errno = ENOTDIR;
  return -1;
}

int HostOpenTarget(const HostPath& path, int flags, struct stat& opened) noexcept {
  // O_NONBLOCK: should a pipe take the file's place meanwhile, the open must not wait for it.
  const int all = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  HostFd fd;
  if (path.folder != nullptr && path.kind == HostObject::kFile) {
    fd.Reset(HostWithRoom(
        [&] { return openat(path.folder->get(), path.name.c_str(), all | O_NOFOLLOW); }));
    if (!fd.valid() && errno == ELOOP) errno = ESTALE;  // a link took the file's place
  } else if (path.folder != nullptr && path.kind == HostObject::kLinkInside &&
             S_ISREG(path.target.st_mode)) {
    fd.Reset(HostFollowLink(path.drive, *path.folder, path.name, all));
  } else {
    errno = EACCES;
  }
  if (!fd.valid()) return -1;
  if (fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    errno = EACCES;
    return -1;
  }
  if (!HostSameObject(opened, path.target)) {
    errno = ESTALE;
    return -1;
  }
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

int HostFollowLink(int drive, const HostFolder& folder, const std::string& name,
                   int flags) noexcept {
  return HostWithRoom([&] {
    return HostOpenLinkBeneath(HostDriveRootFd(drive), folder.get(), name.c_str(), flags,
                               HostDriveIsHostRoot(drive));
  });
}

bool HostSameObject(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void HostRemoveTwins(const HostPath& path) noexcept {
  if (path.folder == nullptr || path.name.empty()) return;
  path.folder->RemoveTwins(path.name, true);
  if (path.parent == nullptr) return;
  try {
    const std::vector<std::string>* folders =
        path.parent->NamesFor(HostFoldedName(path.folderName), false);
    if (folders == nullptr) return;
    const std::vector<std::string> twins = *folders;
    for (const std::string& twin : twins) {
      struct stat info = {};
      if (twin == path.folderName ||
          fstatat(path.parent->get(), twin.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(info.st_mode)) {
        continue;
      }
      if (HostFolderRef other = HostFolderAt(*path.parent, twin, info)) {
        other->RemoveTwins(path.name, false);
      }
    }
  } catch (...) {  // out of memory: the twins stay
  }
}

void HostSetResolvedHook(void (*hook)()) noexcept {
  resolvedHook = hook;
}
