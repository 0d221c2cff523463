#include "platform/host/files/path_resolution.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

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

// A DOS path taken apart: the drive, where the walk starts, and the names to walk.
struct Parsed {
  int drive = -1;
  bool fromCurrent = false;  // at the current directory's descriptor, else the drive's folder
  std::vector<Step> steps;
  bool named = false;
};

int Fail(int error) {
  errno = error;
  return -1;
}

// What failed and is no host fault means that the path leads nowhere.
int FailUnlessFault() {
  return Fail(HostFault(errno) ? errno : ENOTDIR);
}

// A stat of a name that failed: not there (or not for DOS to reach), or a fault.
int StatFailed() {
  return Fail(HostFault(errno) ? errno : ENOENT);
}

int StatName(const HostFolder& folder, const std::string& name, struct stat& info) {
  return fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : StatFailed();
}

// The stat a search took of the entry it delivered, when this lookup is of that entry.
bool TakeSeen(const HostSeen* seen, const HostFolder& folder, const std::string& name,
              struct stat& info) {
  if (seen == nullptr || seen->device != folder.device() || seen->inode != folder.inode() ||
      seen->name != name) {
    return false;
  }
  info = seen->info;
  return true;
}

int FollowLink(int drive, const HostFolder& folder, const std::string& name, int flags) {
  return HostWithRoom([&] {
    return HostOpenLinkBeneath(HostDriveRootFd(drive), folder.get(), name.c_str(), flags,
                               HostDriveIsHostRoot(drive));
  });
}

// The host name in a folder that a name stands for, through the folder's index: the same
// spelling when it is there, else the first case-insensitive match in byte order, so that the
// choice never depends on the order in which the host lists the folder. A folder one may pass
// through but not read still finds the name in its own spelling; a listing that fails otherwise
// fails the lookup. 0, or -1 with ENOENT (none) or the host's fault.
int FindHostName(HostFolder& folder, const std::string& name, const HostSeen* seen,
                 std::string& found, struct stat& info) {
  const std::string key = HostFoldedName(name);
  // The search that delivered the name listed the folder: a folder too large to index whole
  // learns the name from it instead of from a listing of its own.
  if (seen != nullptr && !seen->twins && seen->device == folder.device() &&
      seen->inode == folder.inode() && HostFoldedName(seen->name) == key) {
    folder.Learn(key, seen->name);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::vector<std::string>* hosts = folder.NamesFor(key);
    if (hosts == nullptr) {
      if (errno == ENOENT) return -1;
      if (errno != EACCES && errno != EPERM) return Fail(errno != 0 ? errno : EIO);
      found = name;
      return StatName(folder, name, info);
    }
    const bool same = std::find(hosts->begin(), hosts->end(), name) != hosts->end();
    found = same ? name : hosts->front();
    if (TakeSeen(seen, folder, found, info)) return 0;
    if (fstatat(folder.get(), found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return 0;
    if (errno != ENOENT) return StatFailed();
    folder.Forget();  // removed behind the index
  }
  return Fail(ENOENT);
}

bool IsFolderOrLinkToOne(int drive, const HostFolder& folder, const std::string& name,
                         const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return true;
  if (!S_ISLNK(info.st_mode)) return false;
  HostFd target(FollowLink(drive, folder, name, O_PATH | O_DIRECTORY));
  return target.valid();
}

// A name of a path: in its 8.3 form, or as given when that is a host folder. A host name found
// before (the current directory's) must match exactly. An existing object may also be named in
// its exact host spelling, as the program's own path is (host names kept as they are); what is
// made anew always gets the 8.3 form.
int FindStep(int drive, HostFolder& folder, const Step& step, bool existing, const HostSeen* seen,
             std::string& found, struct stat& info) {
  if (step.found) {
    found = step.name;
    return StatName(folder, step.name, info);
  }
  const std::string cut = HostShortForm(step.name);
  if (cut != step.name) {
    if (existing && fstatat(folder.get(), step.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      found = step.name;
      return 0;
    }
    if (FindHostName(folder, step.name, seen, found, info) == 0) {
      if (IsFolderOrLinkToOne(drive, folder, found, info)) return 0;
    } else if (errno != ENOENT) {
      return -1;
    }
  }
  return FindHostName(folder, cut, seen, found, info);
}

// A name that a folder lacks may be in a folder beside it whose name folds to the same DOS name
// (Data beside DATA): to DOS they are one folder. The other spellings are tried in byte order,
// and the one that holds the name becomes the folder walked, under its own host name.
int FindInTwins(int drive, HostPath& out, HostFolderRef& folder, const Step& step, bool existing,
                const HostSeen* seen, std::string& found, struct stat& info) {
  const std::vector<std::string>* spellings =
      out.parent->NamesFor(HostFoldedName(out.folderName), false);
  if (spellings == nullptr || spellings->size() < 2) return Fail(ENOENT);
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
      if (HostFault(errno)) return -1;
      continue;
    }
    if (FindStep(drive, *other, step, existing, seen, found, info) != 0) {
      if (errno != ENOENT) return -1;
      continue;
    }
    folder = std::move(other);
    out.folderName = twin;
    out.names.back() = twin;
    return 0;
  }
  return Fail(ENOENT);
}

// A name looked up in the folder walked, then in the folders beside it that fold alike.
int Look(int drive, HostFolderRef& folder, const Step& step, bool existing, const HostSeen* seen,
         HostPath& out, std::string& found, struct stat& info) {
  if (FindStep(drive, *folder, step, existing, seen, found, info) == 0) return 0;
  if (errno != ENOENT || out.parent == nullptr) return -1;
  return FindInTwins(drive, out, folder, step, existing, seen, found, info);
}

// A name on the way: the folder walked becomes the folder it names (through a link inside the
// drive too).
int StepInto(int drive, HostFolderRef& folder, const Step& step, const HostSeen* seen,
             HostPath& out) {
  if (!step.found && HostIsDeviceName(step.name)) return Fail(ENOTDIR);
  std::string host;
  struct stat info = {};
  if (Look(drive, folder, step, true, seen, out, host, info) != 0) {
    return errno == ENOENT ? Fail(ENOTDIR) : -1;
  }
  out.names.push_back(host);
  HostFolderRef next;
  if (S_ISLNK(info.st_mode)) {
    const int fd = FollowLink(drive, *folder, host, O_PATH | O_DIRECTORY);
    if (fd < 0 && !HostFault(errno)) return Fail(errno == ENOTDIR ? ENOTDIR : EACCES);
    if (fd < 0) return -1;
    next = HostFolderAdopt(fd);
  } else if (S_ISDIR(info.st_mode)) {
    next = HostFolderAt(*folder, host, info);
  } else {
    errno = ENOTDIR;
  }
  if (next == nullptr) return FailUnlessFault();
  out.parent = S_ISDIR(info.st_mode) ? folder : nullptr;
  out.folderName = S_ISDIR(info.st_mode) ? host : std::string();
  folder = std::move(next);
  return 0;
}

// What the last name found is; a link is followed to learn whether it stays inside the drive.
int Classify(HostPath& out) {
  if (S_ISLNK(out.info.st_mode)) {
    HostFd target(FollowLink(out.drive, *out.folder, out.name, O_PATH));
    if (!target.valid() && HostFault(errno)) return -1;
    const bool inside = target.valid() && fstat(target.get(), &out.target) == 0;
    out.kind = inside ? HostObject::kLinkInside : HostObject::kLinkOutside;
    if (!inside) out.target = out.info;
  } else if (S_ISDIR(out.info.st_mode)) {
    out.kind = HostObject::kFolder;
  } else if (S_ISREG(out.info.st_mode)) {
    out.kind = HostObject::kFile;
  } else {
    out.kind = HostObject::kOther;
  }
  return 0;
}

// The last name of a path, in the folder walked.
int Arrive(int drive, HostFolderRef folder, const Step& step, bool mayBeNew, const HostSeen* seen,
           HostPath& out) {
  if (!step.found && HostIsDeviceName(step.name)) {
    out.kind = HostObject::kDevice;
    out.name = HostFoldedName(HostShortForm(step.name));
    out.folder = std::move(folder);
    return 0;
  }
  std::string host;
  struct stat info = {};
  if (Look(drive, folder, step, !mayBeNew, seen, out, host, info) != 0) {
    if (errno != ENOENT || !mayBeNew) return -1;
    out.kind = HostObject::kMissing;
    out.name = HostShortForm(step.name);
    out.names.push_back(out.name);
    out.folder = std::move(folder);
    return 0;
  }
  out.names.push_back(host);
  out.name = host;
  out.info = info;
  out.target = info;
  out.folder = std::move(folder);
  return Classify(out);
}

int Walk(int drive, HostFolderRef start, const std::vector<std::string>& startNames,
         const Parsed& parsed, bool mayBeNew, const HostSeen* seen, HostPath& out) {
  out.drive = drive;
  out.names = startNames;
  if (start == nullptr) return FailUnlessFault();
  // The folder being walked: the start folder until a name leads into another one.
  HostFolderRef folder = std::move(start);
  if (parsed.steps.empty()) {  // the start folder itself
    if (fstat(folder->get(), &out.info) != 0) return Fail(ENOTDIR);
    out.target = out.info;
    out.kind = HostObject::kFolder;
    out.folder = std::move(folder);
    return 0;
  }
  for (size_t i = 0; i + 1 < parsed.steps.size(); ++i) {
    if (StepInto(drive, folder, parsed.steps[i], seen, out) != 0) return -1;
  }
  return Arrive(drive, std::move(folder), parsed.steps.back(), mayBeNew, seen, out);
}

// A relative path starts at the current directory's descriptor, unless its ".." climb above it:
// then it starts at the drive's folder with the current directory's names. ENOTDIR for a path
// that is malformed or on a drive not mapped.
int Parse(const char* dosPath, Parsed& parsed) {
  if (dosPath == nullptr) return Fail(ENOTDIR);
  const char* p = dosPath;
  parsed.drive = HostCurrentDrive();
  const char letter = HostUpper(p[0]);
  if (letter >= 'A' && letter <= 'Z' && p[1] == ':') {
    parsed.drive = letter - 'A';
    p += 2;
  }
  if (!HostDriveMapped(parsed.drive)) return Fail(ENOTDIR);
  parsed.fromCurrent = *p != '\\';
  for (;;) {
    const char* end = std::strchr(p, '\\');
    const std::string name(p, end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p));
    if (name.empty() || name == ".") {
      parsed.named = false;
    } else if (name == "..") {
      if (parsed.steps.empty() && parsed.fromCurrent) {
        parsed.fromCurrent = false;
        for (const std::string& host : HostCurrentNames(parsed.drive))
          parsed.steps.push_back(Step{host, true});
      }
      if (!parsed.steps.empty()) parsed.steps.pop_back();
      parsed.named = false;
    } else if (!HostIsDosName(name)) {
      return Fail(ENOTDIR);
    } else {
      parsed.steps.push_back(Step{name, false});
      parsed.named = true;
    }
    if (end == nullptr) return 0;
    p = end + 1;
  }
}

// kHostChaseRegular: the file opened O_PATH, without following a link (a link inside the drive
// followed from its folder), and checked on the descriptor. A link in the file's place means the
// name changed hands (ESTALE); anything else that is no regular file is refused (EACCES).
int OpenFile(HostPath& out) {
  if (out.kind == HostObject::kDevice) return 0;
  const bool file = out.kind == HostObject::kFile;
  if (!file && (out.kind != HostObject::kLinkInside || !S_ISREG(out.target.st_mode))) {
    return Fail(EACCES);
  }
  out.file.Reset(file ? HostWithRoom([&] {
    return openat(out.folder->get(), out.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  })
                      : FollowLink(out.drive, *out.folder, out.name, O_PATH));
  if (!out.file.valid()) return -1;
  if (fstat(out.file.get(), &out.opened) != 0) return -1;
  int error = 0;
  if (S_ISLNK(out.opened.st_mode)) {
    error = ESTALE;
  } else if (!S_ISREG(out.opened.st_mode)) {
    error = EACCES;
  } else if (!HostSameObject(out.opened, out.target)) {
    error = ESTALE;
  }
  if (error == 0) return 0;
  out.file.Reset();
  return Fail(error);
}

// kHostChaseFolder: the folder held, checked to be the one the lookup saw; what is no folder
// (any more) leads nowhere (ENOTDIR).
int EnterFolder(HostPath& out) {
  if (out.kind == HostObject::kFolder && out.name.empty()) {
    out.directory = out.folder;
  } else if (out.kind == HostObject::kFolder) {
    out.directory = HostFolderAt(*out.folder, out.name, out.info);
  } else if (out.kind == HostObject::kLinkInside && S_ISDIR(out.target.st_mode)) {
    const int fd = FollowLink(out.drive, *out.folder, out.name, O_PATH | O_DIRECTORY);
    if (fd >= 0) out.directory = HostFolderAdopt(fd);
  } else {
    errno = ENOTDIR;
  }
  return out.directory != nullptr ? 0 : FailUnlessFault();
}

}  // namespace

int HostChase(const char* dosPath, HostChaseFlags flags, HostPath& out, const HostSeen* seen) {
  out = HostPath{};
  Parsed parsed;
  if (Parse(dosPath, parsed) != 0) return -1;
  const int drive = parsed.drive;
  const bool mayBeNew = (flags & kHostChaseMayBeNew) != 0;
  const int walked = parsed.fromCurrent
                         ? Walk(drive, HostCurrentFolder(drive), HostCurrentNames(drive), parsed,
                                mayBeNew, seen, out)
                         : Walk(drive, HostDriveRoot(drive), {}, parsed, mayBeNew, seen, out);
  out.named = parsed.named;
  if (walked != 0) return -1;
  if ((flags & kHostChaseParent) != 0 && !out.named) return Fail(ENOTDIR);
  if (resolvedHook != nullptr) resolvedHook();
  if ((flags & kHostChaseRegular) != 0) return OpenFile(out);
  if ((flags & kHostChaseFolder) != 0) return EnterFolder(out);
  return 0;
}

int HostReopen(const HostPath& path, int flags) {
  const int all = flags | O_CLOEXEC | O_NOCTTY;
  if (!path.file.valid()) {
    errno = EBADF;
    return -1;
  }
  char proc[40];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", path.file.get());
  const int reopened = HostWithRoom([&] { return open(proc, all); });
  if (reopened >= 0 || errno != ENOENT || HostProcWorks()) return reopened;
  // O_NONBLOCK: should a pipe take the file's place meanwhile, the open must not wait for it.
  HostFd fd(path.kind == HostObject::kFile ? HostWithRoom([&] {
    return openat(path.folder->get(), path.name.c_str(), all | O_NOFOLLOW | O_NONBLOCK);
  })
                                           : HostWithRoom([&] {
                                               return HostOpenLinkBeneath(
                                                   HostDriveRootFd(path.drive), path.folder->get(),
                                                   path.name.c_str(), all | O_NONBLOCK,
                                                   HostDriveIsHostRoot(path.drive));
                                             }));
  struct stat now = {};
  if (!fd.valid() && errno == ELOOP) errno = ESTALE;  // a link took the file's place
  if (!fd.valid() || fstat(fd.get(), &now) != 0) return -1;
  if (!S_ISREG(now.st_mode) || !HostSameObject(now, path.opened)) {
    errno = ESTALE;
    return -1;
  }
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

bool HostSameObject(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void HostRemoveTwins(const HostPath& path) noexcept {
  if (path.folder == nullptr || path.name.empty()) return;
  try {
    path.folder->RemoveTwins(path.name, true);
    if (path.parent == nullptr) return;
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
  } catch (const std::bad_alloc&) {  // the name was made or removed all the same; twins stay
  }
}

void HostSetResolvedHook(void (*hook)()) noexcept {
  resolvedHook = hook;
}
