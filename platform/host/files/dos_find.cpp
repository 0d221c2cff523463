// Directory search (functions 4Eh and 4Fh).
//
// A search sees only host names that fit 8.3 (1-8 characters, optionally a dot and 1-3 more, all
// of them allowed in DOS names), shows them upper-cased, and delivers them in the order of those
// upper-cased names, so every run finds the same first match. Host names that differ only in case
// show once. "." and ".." are not delivered, nor volume labels. Find first with no match returns
// kDosNoMoreFiles (18), as MS-DOS does; a missing directory gives kDosPathNotFound (3).
//
// The record keeps the search itself (directory, pattern, attributes and the last name
// delivered), not a position in a host listing: each find next lists the directory again and
// takes the next name after the last one, so deleting the entry just found changes nothing.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/files/host_drives.h"

namespace {

constexpr uint32_t kFindMagic = 0x53464C56;

struct FindState {
  uint32_t magic;
  uint8_t drive;
  uint8_t attributes;
  char pattern[11];     // name and extension, padded with blanks, '?' for any character
  char last[13];        // the upper-cased name delivered last, empty before the first
  char directory[270];  // host names of the directory below the drive's folder, joined with '\'
};
static_assert(sizeof(FindState) <= sizeof(DosFindRecord::state), "the search state must fit");

// The upper-cased 8.3 form of a host name, or false when the name does not fit 8.3.
bool ShownName(const char* host, char shown[13]) {
  if (!HostIsShortName(host)) return false;
  const size_t length = std::strlen(host);
  for (size_t i = 0; i <= length; ++i) shown[i] = HostUpper(host[i]);
  return true;
}

// Name and extension padded with blanks, as a directory entry holds them.
void Padded(const char* shown, char padded[11]) {
  std::memset(padded, ' ', 11);
  const char* dot = std::strchr(shown, '.');
  const size_t stem = dot != nullptr ? static_cast<size_t>(dot - shown) : std::strlen(shown);
  std::memcpy(padded, shown, stem);
  if (dot != nullptr) std::memcpy(padded + 8, dot + 1, std::strlen(dot + 1));
}

// "*" fills the rest of the name or of the extension with "?"; characters past 8 and 3 are
// dropped, as MS-DOS drops them.
void PatternOf(const char* pattern, char padded[11]) {
  std::memset(padded, ' ', 11);
  const char* p = pattern;
  for (int at = 0; *p != '\0' && *p != '.'; ++p) {
    if (*p == '*') {
      while (at < 8) padded[at++] = '?';
    } else if (at < 8) {
      padded[at++] = HostUpper(*p);
    }
  }
  if (*p != '.') return;
  ++p;
  for (int at = 8; *p != '\0' && *p != '.'; ++p) {
    if (*p == '*') {
      while (at < 11) padded[at++] = '?';
    } else if (at < 11) {
      padded[at++] = HostUpper(*p);
    }
  }
}

// A "?" also matches the blank padding, which is how "VL?.EXE" finds VL.EXE and "*.*" finds
// names without an extension.
bool Matches(const char pattern[11], const char* shown) {
  char padded[11];
  Padded(shown, padded);
  for (int i = 0; i < 11; ++i) {
    if (pattern[i] != '?' && pattern[i] != padded[i]) return false;
  }
  return true;
}

std::vector<std::string> SplitNames(const char* joined) {
  std::vector<std::string> names;
  const char* p = joined;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\\');
    if (end == nullptr) end = p + std::strlen(p);
    names.emplace_back(p, end);
    p = *end == '\\' ? end + 1 : end;
  }
  return names;
}

struct Candidate {
  bool found = false;
  char shown[13] = {};
  std::string host;
  std::string path;
  struct stat info = {};
};

// Of two host names that show alike, the one that resolving the shown name would pick.
bool Preferred(const Candidate& best, const char* shown, const char* host) {
  if (std::strcmp(shown, best.shown) != 0) return std::strcmp(shown, best.shown) < 0;
  if (best.host == shown) return false;
  return std::strcmp(host, shown) == 0 || std::strcmp(host, best.host.c_str()) < 0;
}

int16_t Continue(FindState& state, DosFindRecord* record) {
  HostPath directory;
  std::vector<std::string> names = SplitNames(state.directory);
  if (HostResolveNames(state.drive, names, directory) != 0 || !S_ISDIR(directory.info.st_mode)) {
    return -kDosNoMoreFiles;
  }
  DIR* dir = opendir(directory.host.c_str());
  if (dir == nullptr) return -kDosNoMoreFiles;
  const uint8_t excluded = ~state.attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  Candidate best;
  names.emplace_back();
  while (const dirent* entry = readdir(dir)) {
    char shown[13];
    if (!ShownName(entry->d_name, shown) || !Matches(state.pattern, shown)) continue;
    if (state.last[0] != '\0' && std::strcmp(shown, state.last) <= 0) continue;
    if (best.found && !Preferred(best, shown, entry->d_name)) continue;
    const std::string path =
        (directory.host == "/" ? std::string() : directory.host) + "/" + entry->d_name;
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {  // shown only when it stays inside the drive
      names.back() = entry->d_name;
      HostPath linked;
      if (HostResolveNames(state.drive, names, linked) != 0) continue;
      info = linked.info;
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) continue;
    if ((HostReadAttributes(path, info) & excluded) != 0) continue;
    best.found = true;
    std::memcpy(best.shown, shown, sizeof shown);
    best.host = entry->d_name;
    best.path = path;
    best.info = info;
  }
  closedir(dir);
  if (!best.found) return -kDosNoMoreFiles;
  record->attribute = HostReadAttributes(best.path, best.info);
  HostPackDateTime(best.info.st_mtime, &record->date, &record->time);
  const off_t size = S_ISDIR(best.info.st_mode) ? 0 : best.info.st_size;
  record->size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  std::memcpy(record->name, best.shown, sizeof record->name);
  std::memcpy(state.last, best.shown, sizeof state.last);
  std::memcpy(record->state, &state, sizeof state);
  return 0;
}

}  // namespace

int16_t DosFindFirst(const char* pattern, uint8_t searchAttributes,
                     DosFindRecord* record) noexcept {
  if (pattern == nullptr || record == nullptr) return -kDosPathNotFound;
  // The directory part goes to the resolver; the last name is the pattern.
  const char* base = std::strrchr(pattern, '\\');
  if (base != nullptr) {
    ++base;
  } else {
    base = pattern[0] != '\0' && pattern[1] == ':' ? pattern + 2 : pattern;
  }
  const std::string directoryPart(pattern, base);
  std::string name(base);
  if (!HostIsDosName(name, true)) {
    const bool onlyDots = !name.empty() && name.find_first_not_of('.') == std::string::npos;
    return onlyDots ? static_cast<int16_t>(-kDosNoMoreFiles)
                    : static_cast<int16_t>(-kDosPathNotFound);
  }
  HostPath directory;
  if (HostResolve(directoryPart.c_str(), HostLookup::kExisting, directory) != 0 ||
      !S_ISDIR(directory.info.st_mode)) {
    return -kDosPathNotFound;
  }
  const std::string joined = HostJoinNames(directory.names, false);
  FindState state = {};
  if (joined.size() >= sizeof state.directory) return -kDosPathNotFound;
  state.magic = kFindMagic;
  state.drive = static_cast<uint8_t>(directory.drive);
  state.attributes = searchAttributes;
  PatternOf(name.c_str(), state.pattern);
  std::memcpy(state.directory, joined.c_str(), joined.size() + 1);
  std::memcpy(record->state, &state, sizeof state);
  if (searchAttributes == kAttrVolume) return -kDosNoMoreFiles;  // a label search finds labels only
  return Continue(state, record);
}

int16_t DosFindNext(DosFindRecord* record) noexcept {
  if (record == nullptr) return -kDosNoMoreFiles;
  FindState state;
  std::memcpy(&state, record->state, sizeof state);
  if (state.magic != kFindMagic || state.attributes == kAttrVolume) return -kDosNoMoreFiles;
  state.directory[sizeof state.directory - 1] = '\0';
  state.last[sizeof state.last - 1] = '\0';
  return Continue(state, record);
}
