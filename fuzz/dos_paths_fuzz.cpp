// DOS path resolution on arbitrary path texts, through the chase and through the DOS calls
// that take paths (search, open, create, make and change directory, rename, delete): whatever
// the text, nothing resolves, is found, made, entered or changed outside the drive's folder, and
// whatever is made has a DOS name (8.3, no device name). The drive holds folders, files of mixed
// case, and links that stay inside, lead out, lead up past a nested drive's folder and lead
// nowhere; a folder beside the drive must never change.
//
// Input: byte 0 chooses the current directory (bits 0-1) and the call (bits 2-4); the rest is
// the path text, and after its first zero byte a second path (the target of a rename).
//
// With bit 5 of byte 0 set, the rest is instead a run of up to 24 calls on names of mixed case
// (creates, renames, deletes, folders made, attributes, searches, lookups, writes), two bytes
// each: the call and the name. After each call the index of every held folder of the drive must
// match a plain listing of it, and a create must leave one host file of its name, a delete none.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos_services.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/files/path_resolution.h"

namespace fs = std::filesystem;

namespace {

struct Layout {
  std::string drive;    // C:
  std::string nested;   // D:, a folder of C:
  std::string outside;  // beside C:
  struct stat outsideBefore = {};
};

void Touch(const std::string& path) {
  fuzz::WriteHostFile(path, reinterpret_cast<const uint8_t*>("x"), 1);
}

// The drive as it was, after a call changed it (a read-only folder is made writable again first,
// for a user who is not root).
void MakeLayout(const Layout& l) {
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(l.drive, error))
    if (!item.is_symlink())
      fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(l.drive, error);
  fs::create_directories(l.drive + "/DIR1/SUB");
  Touch(l.drive + "/FILE.TXT");
  Touch(l.drive + "/lower.txt");
  Touch(l.drive + "/LongFileName.Text");
  Touch(l.drive + "/DIR1/F2.DAT");
  Touch(l.drive + "/Twin.Dat");
  Touch(l.drive + "/TWIN.DAT");
  Touch(l.drive + "/DIR1/mixed.Txt");
  fs::create_directory_symlink("DIR1", l.drive + "/INLINK");
  fs::create_directory_symlink(l.outside, l.drive + "/OUTLINK");
  fs::create_symlink(l.drive + "/nowhere", l.drive + "/DANGLE");
  fs::create_directory_symlink("..", l.drive + "/DIR1/UP");
  fs::create_directory_symlink("../..", l.drive + "/DIR1/ESCAPE");
  fs::create_symlink(l.outside + "/SECRET.TXT", l.drive + "/DIR1/SECRET.LNK");
}

const Layout& Setup() {
  static Layout layout = [] {
    Layout l;
    const std::string base = fuzz::Drive();
    l.drive = base + "/C";
    l.nested = l.drive + "/DIR1";
    l.outside = base + "/outside";
    fs::create_directories(l.outside);
    Touch(l.outside + "/SECRET.TXT");
    MakeLayout(l);
    stat(l.outside.c_str(), &l.outsideBefore);
    return l;
  }();
  return layout;
}

std::string Canonical(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

bool Within(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// Where a descriptor really is on the host.
std::string WhereFd(int fd) {
  return Canonical("/proc/self/fd/" + std::to_string(fd));
}

// A chased path lies inside its drive's folder: the folder that holds its last name, and what
// it leads to when that is a link the DOS calls follow (chased again for the folder or the file).
void CheckInside(const HostPath& path, const std::string& text) {
  const std::string folder = HostDriveFolder(path.drive);
  FUZZ_CHECK(!folder.empty(), text);
  const std::string where = WhereFd(path.folder->get());
  FUZZ_CHECK(Within(where, folder), text + " -> " + where);
  if (path.kind == HostObject::kLinkInside) {
    const bool toFolder = S_ISDIR(path.target.st_mode);
    HostPath opened;
    if (HostChase(text.c_str(), toFolder ? kHostChaseFolder : kHostChaseRegular, opened) == 0) {
      const std::string real = WhereFd(toFolder ? opened.directory->get() : opened.file.get());
      FUZZ_CHECK(Within(real, folder), text + " leads to " + real);
    }
  }
}

// Every name below the drive that the layout does not have is one DOS could have made.
void CheckMadeNames(const Layout& l) {
  static const std::vector<std::string> kLayoutNames = {"lower.txt", "LongFileName.Text", "nowhere",
                                                        "SECRET.LNK"};
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(l.drive, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (std::find(kLayoutNames.begin(), kLayoutNames.end(), name) != kLayoutNames.end()) continue;
    FUZZ_CHECK(HostIsShortName(name) && !HostIsDeviceName(name), "made " + it->path().string());
  }
}

void CheckOutsideUnchanged(const Layout& l) {
  struct stat now = {};
  FUZZ_CHECK(stat(l.outside.c_str(), &now) == 0, "the folder beside the drive is gone");
  FUZZ_CHECK(now.st_mtim.tv_sec == l.outsideBefore.st_mtim.tv_sec &&
                 now.st_mtim.tv_nsec == l.outsideBefore.st_mtim.tv_nsec,
             "the folder beside the drive changed");
  FUZZ_CHECK(fuzz::ReadHostFile(l.outside + "/SECRET.TXT") == "x",
             "a file beside the drive changed");
}

bool FitsEightThree(const char* name) {
  const char* dot = std::strchr(name, '.');
  const size_t base = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  const size_t extension = dot ? std::strlen(dot + 1) : 0;
  return base >= 1 && base <= 8 && extension <= 3 && (!dot || !std::strchr(dot + 1, '.'));
}

const char* const kCurrent[4] = {"C:\\", "C:\\DIR1", "C:\\DIR1\\SUB", "D:\\"};

// The DOS-valid names of a plain listing of a host folder, sorted.
std::vector<std::string> Listed(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (HostIsDosName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every folder of the drive that the layer holds with an index: the index holds what the folder
// does.
void CheckIndexes(const Layout& l, const std::string& after) {
  std::error_code error;
  std::vector<std::string> folders = {l.drive};
  for (auto it = fs::recursive_directory_iterator(l.drive, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path().string());
  }
  for (const std::string& folder : folders) {
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info = {};
    fstat(fd, &info);
    close(fd);
    const HostFolderRef held = HostHeldFolder(info.st_dev, info.st_ino);
    if (held == nullptr || !held->indexed()) continue;
    FUZZ_CHECK(held->IndexedNames() == Listed(folder),
               "the index of " + folder + " after " + after);
  }
}

// How many host names in the folder of a chased path fold to its last name.
int HostNamesFolding(const HostPath& path) {
  const std::string where = WhereFd(path.folder->get());
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(where, error)) {
    if (HostSameIgnoringCase(path.name, entry.path().filename().c_str()) &&
        !entry.is_directory(error)) {
      ++count;
    }
  }
  return count;
}

const char* const kMixedNames[16] = {
    "MIX.DAT",
    "mix.dat",
    "Mix.Dat",
    "twin.dat",
    "TWIN.DAT",
    "DIR1\\Twin.dat",
    "DIR1\\MIXED.TXT",
    "C:\\DIR1\\f2.dat",
    "lower.txt",
    "LOWER.TXT",
    "NewDir",
    "NEWDIR\\x.y",
    "newdir\\X.Y",
    "LONGFILENAME.TEXT",
    "DIR1\\SUB\\Deep.Dat",
    "..\\up.dat",
};

// A run of calls on mixed-case names (at most kLongestRun), each checked as the header says.
constexpr size_t kLongestRun = 24;

void RunOfCalls(const Layout& l, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size && i < 2 * kLongestRun; i += 2) {
    const char* name = kMixedNames[data[i + 1] & 15];
    const char* other = kMixedNames[data[i + 1] >> 4];
    const std::string what = std::to_string(data[i] & 7) + " on " + name;
    switch (data[i] & 7) {
      case 0: {
        const int16_t handle = DosCreate(name, kAttrArchive);
        if (handle < 0) break;
        FUZZ_CHECK(DosClose(handle) == 0, what);
        HostPath made;
        FUZZ_CHECK(HostChase(name, 0, made) == 0, what);
        FUZZ_CHECK(HostNamesFolding(made) == 1, "one host file after " + what);
        break;
      }
      case 1:
        if (DosDelete(name) == 0) {
          HostPath gone;
          if (HostChase(name, kHostChaseMayBeNew, gone) == 0) {
            FUZZ_CHECK(HostNamesFolding(gone) == 0, "no host file after " + what);
          }
        }
        break;
      case 2:
        (void)DosRename(name, other);
        break;
      case 3:
        (void)DosMakeDir(name);
        break;
      case 4:
        (void)DosSetAttributes(name, (data[i] & 8) != 0 ? kAttrReadOnly : 0);
        break;
      case 5: {
        DosFindRecord record;
        for (int16_t found = DosFindFirst("*.*", 0x16, &record), n = 0; found == 0 && n < 64; ++n)
          found = DosFindNext(&record);
        break;
      }
      case 6:
        (void)DosGetAttributes(name);
        break;
      default: {
        const int16_t handle = DosOpen(name, kAccessReadWriteDenyNone);
        if (handle < 0) break;
        (void)DosWrite(handle, 1, "w");
        FUZZ_CHECK(DosClose(handle) == 0, what);
        break;
      }
    }
    CheckIndexes(l, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Layout& layout = Setup();
  fuzz::Reset();
  // The drives are held open: mapped again for each input, as MakeLayout makes their folders anew.
  HostResetDrives();
  if (!HostMapDrive('C', layout.drive.c_str()) || !HostMapDrive('D', layout.nested.c_str()))
    fuzz::Fail("cannot map the drives");
  if (!HostSetCurrent(kCurrent[data[0] & 3])) fuzz::Fail("cannot enter", kCurrent[data[0] & 3]);
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string first = rest.substr(0, rest.find('\0'));
  const std::string second =
      rest.find('\0') == std::string::npos ? std::string() : rest.substr(rest.find('\0') + 1);
  const char* path = first.c_str();
  const std::string target = second.substr(0, second.find('\0'));

  if ((data[0] & 0x20) != 0) {
    RunOfCalls(layout, data + 1, size - 1);
    CheckOutsideUnchanged(layout);
    MakeLayout(layout);
    return 0;
  }

  HostPath resolved;
  const bool existed = HostChase(path, 0, resolved) == 0;
  if (existed) CheckInside(resolved, first);
  HostPath maybe;
  const bool named = HostChase(path, kHostChaseMayBeNew, maybe) == 0;
  if (named) CheckInside(maybe, first);

  bool changed = false;
  switch (data[0] >> 2 & 7) {
    case 0: {
      DosFindRecord record;
      int16_t found = DosFindFirst(path, 0x37, &record);
      for (int i = 0; found == 0 && i < 64; ++i) {
        FUZZ_CHECK(FitsEightThree(record.name) || !std::strcmp(record.name, ".") ||
                       !std::strcmp(record.name, ".."),
                   record.name);
        found = DosFindNext(&record);
      }
      break;
    }
    case 1: {
      const int16_t handle = DosOpen(path, kAccessReadDenyNone);
      if (handle >= 0) {
        FUZZ_CHECK(existed, first);
        FUZZ_CHECK(DosClose(handle) == 0, first);
      }
      const int16_t writable = DosOpen(path, kAccessReadWriteDenyNone);
      if (writable >= 0) FUZZ_CHECK(DosClose(writable) == 0, first);
      break;
    }
    case 2: {
      const int16_t handle = DosCreate(path, kAttrArchive);
      if (handle >= 0) {
        FUZZ_CHECK(named, first);
        FUZZ_CHECK(DosClose(handle) == 0, first);
        changed = true;
      }
      break;
    }
    case 3:
      if (DosMakeDir(path) == 0) {
        FUZZ_CHECK(named, first);
        changed = true;
      }
      break;
    case 4:
      if (DosChangeDir(path) == 0) {
        FUZZ_CHECK(existed, first);
        const int drive = resolved.drive;
        const std::string where = WhereFd(HostCurrentFd(drive));
        FUZZ_CHECK(Within(where, HostDriveFolder(drive)), first + " entered " + where);
      }
      break;
    case 5:
      if (DosRename(path, target.c_str()) == 0) {
        HostPath moved;
        FUZZ_CHECK(HostChase(target.c_str(), 0, moved) == 0, target);
        CheckInside(moved, target);
        changed = true;
      }
      break;
    case 6:
      if (DosDelete(path) == 0) changed = true;
      (void)DosGetAttributes(path);
      break;
    default:
      if (DosSetAttributes(path, kAttrReadOnly) == 0) changed = true;
      (void)DosGetAttributes(path);
      break;
  }
  CheckOutsideUnchanged(layout);
  if (changed) {
    CheckMadeNames(layout);
    MakeLayout(layout);
  }
  return 0;
}
