#include "platform/host/files/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/files/host_fd.h"

namespace {

bool useOpenat2 = true;

constexpr int kLinkLimit = 40;  // as the kernel allows

std::deque<std::string> Split(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.emplace_back(path, start, end - start);
    start = end + 1;
  }
  return names;
}

// The same as openat2 with RESOLVE_BENEATH, one name at a time: every name is opened with
// O_NOFOLLOW below the descriptor of its folder, and a link is read and its names taken in its
// place. The folders passed on the way are kept open so that ".." goes back to them, not to
// whatever the host now has above; folders holds them from the one that must not be left (the
// first) to the one that relative starts in (the last).
int WalkBeneath(std::vector<HostFd> folders, const char* relative, int flags, bool hostRoot) {
  if (relative[0] == '/' && !hostRoot) {
    errno = EXDEV;
    return -1;
  }
  std::deque<std::string> names = Split(relative);
  int links = 0;
  if (names.empty()) return openat(folders.back().get(), ".", flags | O_CLOEXEC);
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") {
      if (!names.empty()) continue;
      return openat(folders.back().get(), ".", flags | O_CLOEXEC);
    }
    if (name == "..") {
      if (folders.size() == 1) {
        errno = EXDEV;
        return -1;
      }
      folders.pop_back();
      if (names.empty()) return openat(folders.back().get(), ".", flags | O_CLOEXEC);
      continue;
    }
    char target[4096];
    const ssize_t length = readlinkat(folders.back().get(), name.c_str(), target, sizeof target);
    if (length >= 0) {
      if (length == sizeof target) {
        errno = ENAMETOOLONG;
        return -1;
      }
      if (++links > kLinkLimit) {
        errno = ELOOP;
        return -1;
      }
      if (target[0] == '/') {
        if (!hostRoot) {
          errno = EXDEV;
          return -1;
        }
        folders.resize(1);  // from the root again
      }
      std::deque<std::string> spliced = Split(std::string(target, static_cast<size_t>(length)));
      if (spliced.empty()) {
        errno = ENOENT;
        return -1;
      }
      names.insert(names.begin(), spliced.begin(), spliced.end());
      continue;
    }
    if (errno != EINVAL) return -1;  // missing, or not a folder on the way
    if (names.empty())
      return openat(folders.back().get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    HostFd next(
        openat(folders.back().get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return -1;
    folders.push_back(std::move(next));
  }
  errno = ENOENT;
  return -1;
}

// Whether the kernel offers openat2: asked once. Older kernels answer ENOSYS; some container
// filters answer EPERM for system calls they do not know.
bool Openat2Works() {
  static const bool works = [] {
    struct open_how how = {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
    if (fd >= 0) close(static_cast<int>(fd));
    return fd >= 0;
  }();
  return works;
}

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folders from rootFd down to folderFd, found by climbing "..": where the host has them now,
// whatever names they had. Empty (errno EXDEV) when folderFd is not below rootFd any more.
std::vector<HostFd> FoldersDownTo(int rootFd, int folderFd) {
  struct stat root = {};
  if (fstat(rootFd, &root) != 0) return {};
  std::vector<HostFd> upward;
  upward.emplace_back(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  for (int depth = 0; upward.back().valid() && depth < 4096; ++depth) {
    struct stat here = {};
    if (fstat(upward.back().get(), &here) != 0) break;
    if (SameObject(here, root)) {
      std::reverse(upward.begin(), upward.end());
      return upward;
    }
    HostFd parent(openat(upward.back().get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above = {};
    if (!parent.valid() || fstat(parent.get(), &above) != 0) break;
    if (SameObject(above, here)) break;  // the host's root, and the drive's folder not met
    upward.push_back(std::move(parent));
  }
  errno = EXDEV;
  return {};
}

// openat2 of relative below folderFd.
int Openat2Beneath(int folderFd, const char* relative, int flags) {
  struct open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  // EAGAIN: a rename elsewhere on the host raced the lookup; the kernel asks to try again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    fd = syscall(SYS_openat2, folderFd, relative, &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN) break;
  }
  return static_cast<int>(fd);
}

}  // namespace

int HostOpenLinkBeneath(int rootFd, int folderFd, const char* name, int flags, bool hostRoot) {
  // A link that stays below its own folder needs nothing above it.
  if (useOpenat2 && Openat2Works()) {
    const int fd = Openat2Beneath(folderFd, name, flags);
    if (fd >= 0 || errno != EXDEV) return fd;
  }
  std::vector<HostFd> folders = FoldersDownTo(rootFd, folderFd);
  if (folders.empty()) return -1;
  return WalkBeneath(std::move(folders), name, flags, hostRoot);
}

void HostUseOpenat2(bool use) noexcept {
  useOpenat2 = use;
}
