#include "platform/host/files/host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/host/files/disk_sync.h"
#include "platform/host/files/dos_names.h"

namespace {

// How old a folder's last change must be before a listing of it is trusted to show every name:
// longer than a clock tick, and than the two seconds of the coarsest file system times (FAT).
constexpr time_t kSettled = 2;
// Folders held at most; the oldest in use goes first.
constexpr size_t kHeldFolders = 16;

std::vector<HostFolderRef>& Held() {
  static std::vector<HostFolderRef> held;
  return held;
}

// Every folder object alive, held here or only by a call, a search, a handle or the drive table:
// one object (one descriptor, one index) a folder.
std::vector<std::weak_ptr<HostFolder>>& Live() {
  static std::vector<std::weak_ptr<HostFolder>> live;
  return live;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Held only here: nothing uses it. (One with changes to sync is synced before it goes.)
bool Idle(const HostFolderRef& folder) {
  return folder.use_count() == 1;
}

// Holds folder as the newest. When the cache is full, the oldest folder that nothing else uses
// goes, synced first where it must be (one in use stays open anyway, so the cache grows past its
// size instead).
void Hold(const HostFolderRef& folder) {
  auto& held = Held();
  if (held.size() >= kHeldFolders) {
    const auto idle = std::find_if(
        held.begin(), held.end(), [](const HostFolderRef& f) { return Idle(f) && !f->unsynced(); });
    if (idle != held.end()) {
      held.erase(idle);
    } else if (const auto changed = std::find_if(held.begin(), held.end(), Idle);
               changed != held.end()) {
      // Synced (which may let go of other held folders) through a reference of its own.
      const HostFolderRef oldest = *changed;
      if (oldest->Sync() == 0) std::erase(held, oldest);
    }
  }
  held.push_back(folder);
}

// The live folder of that identity, made the newest held. The identity comes from a stat of a
// live object, and an inode number is not given to another object while a descriptor holds the
// inode, so a folder of that identity is that object.
HostFolderRef Find(dev_t device, ino_t inode) {
  auto& held = Held();
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if ((*it)->device() != device || (*it)->inode() != inode) continue;
    HostFolderRef found = *it;
    if (it != held.rbegin()) {
      held.erase(std::next(it).base());
      held.push_back(found);
    }
    return found;
  }
  for (const std::weak_ptr<HostFolder>& weak : Live()) {
    HostFolderRef found = weak.lock();
    if (found == nullptr || found->device() != device || found->inode() != inode) continue;
    Hold(found);
    return found;
  }
  return nullptr;
}

HostFolderRef Keep(HostFd fd, const struct stat& info) {
  auto folder = std::make_shared<HostFolder>(std::move(fd), info);
  auto& live = Live();
  std::erase_if(live, [](const std::weak_ptr<HostFolder>& weak) { return weak.expired(); });
  live.push_back(folder);
  Hold(folder);
  return folder;
}

}  // namespace

std::string HostFoldedName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = HostUpper(c);
  return upper;
}

bool HostFolder::Current(const struct stat& now) const noexcept {
  return SameTime(now.st_ctim, info_.st_ctim) && SameTime(now.st_mtim, info_.st_mtim);
}

int HostFolder::Rebuild(const std::string* wanted, const Visit* visit) {
  // The names a partial index learned are learned anew from this listing.
  std::vector<std::string> learned;
  if (partial_ && names_.size() < kLearnedNames) {
    for (const auto& [key, hosts] : names_) learned.push_back(key);
  }
  if (wanted != nullptr) learned.push_back(*wanted);
  indexed_ = partial_ = verified_ = false;
  names_.clear();
  // The times first: a change during the listing shows at the next lookup.
  struct stat now = {};
  if (fstat(fd_.get(), &now) != 0) return -1;
  const int listing =
      HostWithRoom([this] { return openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // Closed however the listing ends, running out of memory too.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(listing >= 0 ? fdopendir(listing) : nullptr,
                                                closedir);
  if (dir == nullptr) {
    const int error = errno;
    if (listing >= 0) close(listing);
    errno = error;
    return -1;
  }
  // A listing that breaks off (a read error, a network drive's) is no index: what it lacks would
  // pass for absent.
  size_t count = 0;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (HostIsDosName(name)) {
      const std::string key = HostFoldedName(name);
      if (visit != nullptr) (*visit)(name, key);
      if (!partial_) {
        names_[key].push_back(name);
        if (++count > kIndexedNames) {
          // Too many to hold: only the names learned stay, with what this listing found of them.
          partial_ = true;
          Index kept;
          for (const std::string& want : learned) {
            const auto found = names_.find(want);
            kept[want] =
                found != names_.end() ? std::move(found->second) : std::vector<std::string>();
          }
          names_ = std::move(kept);
        }
      } else if (const auto found = names_.find(key); found != names_.end()) {
        found->second.push_back(name);
      }
    }
    errno = 0;
  }
  if (errno != 0) {
    names_.clear();
    partial_ = false;
    return -1;
  }
  for (auto& [key, hosts] : names_) std::sort(hosts.begin(), hosts.end());
  info_ = now;
  struct timespec clock = {};
  clock_gettime(CLOCK_REALTIME_COARSE, &clock);
  const time_t last = std::max(now.st_ctim.tv_sec, now.st_mtim.tv_sec);
  exact_ = clock.tv_sec >= last + kSettled;
  indexed_ = true;
  return 0;
}

const std::vector<std::string>* HostFolder::NamesFor(const std::string& key, bool confirmAbsence) {
  verified_ = false;
  bool listed = false;
  if (indexed_) {
    // A name the index holds needs no look at the folder: the caller's stat of it checks it.
    auto found = names_.find(key);
    if (found != names_.end() && !found->second.empty()) return &found->second;
    if (partial_ && found == names_.end()) {
      // Not learned yet: a listing tells.
      if (Rebuild(&key, nullptr) != 0) return nullptr;
      listed = true;
      found = names_.find(key);
      if (found != names_.end() && !found->second.empty()) return &found->second;
    }
    if (!confirmAbsence) {
      errno = ENOENT;
      return nullptr;
    }
  }
  // An absence is believed only from an index that matches the folder and missed no change.
  struct stat now = {};
  if (!listed && (!indexed_ || !exact_ || fstat(fd_.get(), &now) != 0 || !Current(now))) {
    if (Rebuild(&key, nullptr) != 0) return nullptr;
    const auto found = names_.find(key);
    if (found != names_.end() && !found->second.empty()) return &found->second;
  }
  verified_ = exact_;
  errno = ENOENT;
  return nullptr;
}

int HostFolder::ListNow(const Visit& visit) {
  return Rebuild(nullptr, &visit);
}

void HostFolder::Learn(const std::string& key, const std::string& name) {
  if (!indexed_ || !partial_ || names_.contains(key)) return;
  if (names_.size() >= kLearnedNames) names_.clear();  // the oldest are learned again when asked
  names_[key] = {name};
}

void HostFolder::Changed(const std::string& removed, const std::string& added) noexcept {
  unsynced_ = true;
  const bool verified = verified_;
  verified_ = false;
  if (!indexed_) return;
  try {
    if (!removed.empty()) {
      std::erase_if(noted_, [&](const Noted& noted) { return noted.name == removed; });
      const auto found = names_.find(HostFoldedName(removed));
      if (found != names_.end()) {
        auto& hosts = found->second;
        hosts.erase(std::remove(hosts.begin(), hosts.end(), removed), hosts.end());
        // A partial index knows the name is gone.
        if (hosts.empty() && !partial_) names_.erase(found);
      }
    }
    if (!added.empty() && HostIsDosName(added)) {
      const std::string key = HostFoldedName(added);
      // A partial index takes only a name it has learned.
      if (!partial_ || names_.contains(key)) {
        auto& hosts = names_[key];
        const auto at = std::lower_bound(hosts.begin(), hosts.end(), added);
        if (at == hosts.end() || *at != added) hosts.insert(at, added);
      }
    }
  } catch (const std::bad_alloc&) {  // the change stands; the folder is listed again next time
    indexed_ = false;
    return;
  }
  // The index matched the folder just before this change, which it has taken: it matches the
  // folder's times after it too.
  struct stat now = {};
  if (verified && exact_ && fstat(fd_.get(), &now) == 0) {
    info_ = now;
    return;
  }
  // Otherwise a change behind the layer may lie hidden behind this one in the folder's times,
  // so what the index lacks is no longer taken as absent.
  exact_ = false;
}

void HostFolder::MadeEmpty() noexcept {
  names_.clear();
  noted_.clear();
  indexed_ = exact_ = true;
  partial_ = false;
  verified_ = false;
}

int HostFolder::Sync() noexcept {
  if (!unsynced_) return 0;
  // An O_PATH descriptor cannot be synced: a readable one, kept for the next commit.
  if (!readable_.valid()) {
    readable_.Reset(HostWithRoom(
        [this] { return openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!readable_.valid()) return -1;
  }
  if (fsync(readable_.get()) != 0 && errno != EINVAL) return -1;  // EINVAL: nothing to sync
  unsynced_ = false;
  return 0;
}

void HostFolder::RemoveTwins(const std::string& name, bool keepName) {
  // The twins the index knows: listing the folder again for each delete would make removal
  // quadratic, and a twin made behind the layer meanwhile is no different from one made after.
  const std::vector<std::string>* hosts = NamesFor(HostFoldedName(name), false);
  if (hosts == nullptr) return;
  const std::vector<std::string> twins = *hosts;
  for (const std::string& twin : twins) {
    struct stat info = {};
    if ((keepName && twin == name) ||
        fstatat(fd_.get(), twin.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(info.st_mode)) {
      continue;
    }
    if (HostPayFolderSyncs() != 0) return;  // the twin stays, as one made behind the layer would
    if (unlinkat(fd_.get(), twin.c_str(), 0) == 0) Changed(twin, std::string());
  }
}

void HostFolder::NoteAttributes(const std::string& name, const struct stat& info,
                                uint8_t attribute) {
  std::erase_if(noted_, [&](const Noted& noted) { return noted.name == name; });
  noted_.push_back(Noted{name, info.st_ino, attribute});
}

bool HostFolder::NotedAttributes(const std::string& name, const struct stat& info,
                                 uint8_t& attribute) const noexcept {
  for (const Noted& noted : noted_) {
    if (noted.name != name || noted.inode != info.st_ino) continue;
    attribute = noted.attribute;
    return true;
  }
  return false;
}

bool HostReadOnlyIn(const HostFolder& folder, const std::string& name,
                    const struct stat& info) noexcept {
  uint8_t noted = 0;
  if (folder.NotedAttributes(name, info, noted)) return (noted & 0x01) != 0;  // read-only
  return (info.st_mode & S_IWUSR) == 0;
}

std::vector<std::string> HostFolder::IndexedNames() const {
  std::vector<std::string> all;
  if (!indexed()) return all;
  for (const auto& [key, hosts] : names_) all.insert(all.end(), hosts.begin(), hosts.end());
  std::sort(all.begin(), all.end());
  return all;
}

HostFolderRef HostFolderAdopt(int fd) {
  HostFd own(fd);
  struct stat info = {};
  if (!own.valid() || fstat(own.get(), &info) != 0) return nullptr;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  if (HostFolderRef found = Find(info.st_dev, info.st_ino)) return found;
  return Keep(std::move(own), info);
}

HostFolderRef HostFolderAt(const HostFolder& parent, const std::string& name,
                           const struct stat& info) {
  if (HostFolderRef found = Find(info.st_dev, info.st_ino)) return found;
  HostFd opened(HostWithRoom([&] {
    return openat(parent.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  struct stat now = {};
  if (!opened.valid() || fstat(opened.get(), &now) != 0) return nullptr;
  if (now.st_dev != info.st_dev || now.st_ino != info.st_ino) {
    errno = ESTALE;  // another folder took the name meanwhile
    return nullptr;
  }
  return Keep(std::move(opened), now);
}

HostFolderRef HostHeldFolder(dev_t device, ino_t inode) {
  return Find(device, inode);
}

bool HostLetGoOfIdleFolders() noexcept {
  // No descriptor is left to sync one with: those with changes to sync stay.
  const size_t before = Held().size();
  std::erase_if(Held(), [](const HostFolderRef& f) { return Idle(f) && !f->unsynced(); });
  bool released = false;
  for (const std::weak_ptr<HostFolder>& weak : Live()) {
    const HostFolderRef folder = weak.lock();
    if (folder == nullptr || !folder->syncDescriptor()) continue;
    folder->LetGoOfSyncDescriptor();
    released = true;
  }
  return released || Held().size() < before;
}

void HostSyncFolders() noexcept {
  for (const std::weak_ptr<HostFolder>& weak : Live()) {
    if (const HostFolderRef folder = weak.lock()) (void)folder->Sync();  // the next reset again
  }
}

void HostForgetFolders() noexcept {
  Held().clear();
}
