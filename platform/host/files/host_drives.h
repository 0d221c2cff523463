// DOS drives over host folders. A drive letter maps to a host folder; DOS paths resolve inside
// their drive's folder and never above it, each name matching a host name case-insensitively
// (an exact match first, then the first case-insensitive match in sorted order). Each drive has
// its own current directory, and there is a current drive.
//
// The first part is for tests and tools: map drives, set the current directory, translate paths.
// The second part is what the DOS service files (platform/host/dos_*.cpp) share.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos.h"

// Unmaps every drive, makes C: the current drive and closes every open file handle. Tests call
// it between cases.
void HostResetDrives() noexcept;
// Maps drive letter (A-Z, either case) to an existing host folder; false when the letter or the
// folder is not usable. The folder is kept as its canonical absolute path.
bool HostMapDrive(char letter, const char* hostFolder) noexcept;
// The canonical host folder of drive 0 (A:) to 25, or empty when the drive is not mapped.
std::string HostDriveFolder(int drive);
// Makes a DOS directory ("D:\WORK", "D:", "\SUB") the current one: selects its drive and sets
// that drive's current directory. False (and nothing changed) when it is not an existing
// directory.
bool HostSetCurrent(const char* dosDirectory) noexcept;
// The host path of a DOS path whose directories exist (the last name need not). False when the
// path is malformed, leaves the drive or names a missing directory.
bool HostPathOf(const char* dosPath, std::string& hostPath);
// The DOS path ("C:\SUB\FILE.TXT", host names kept as they are) of an absolute host path, on the
// drive whose folder holds it most closely. 0, -kDosInvalidDrive when no mapped drive holds it,
// or -kDosPathNotFound when one of its names cannot be a DOS name.
int16_t HostDosPathOf(const std::string& hostPath, std::string& dosPath);

// ---- Shared by the DOS service files ----

constexpr int kHostDriveCount = 26;
constexpr int16_t kDosNotSameDevice = 17;  // rename across drives (function 56h)

// Whether the last name of a DOS path must exist (open, delete) or may be new (create, make
// directory, rename target).
enum class HostLookup { kExisting, kMayBeNew };

struct HostPath {
  int drive = -1;                  // 0 = A:
  std::vector<std::string> names;  // below the drive folder: host names found, the last as given
  std::string host;                // the host path
  bool exists = false;             // the last name exists (always true for the drive's root)
  bool named = false;              // the path ends in a name, not in ".", ".." or a backslash
  struct stat info = {};           // of what host names, links followed, when exists
};

// Resolves a DOS path. 0, or minus kDosPathNotFound (malformed, unmapped drive, missing
// directory), kDosFileNotFound (missing last name under kExisting) or kDosAccessDenied (a
// symbolic link that leads out of the drive's folder, or dangles).
int16_t HostResolve(const char* dosPath, HostLookup lookup, HostPath& out);
// The same for a drive and names already resolved once (the directory of a search).
int16_t HostResolveNames(int drive, const std::vector<std::string>& names, HostPath& out);
// A name DOS accepts in a path: no control characters, blanks or "*+,/:;<=>?[\]|, not only
// dots. Wildcards are allowed when asked for (search patterns).
bool HostIsDosName(const std::string& name, bool wildcards = false) noexcept;
// A DOS name that also fits 8.3 (1-8 characters, optionally a dot and 1-3 more): the only names a
// directory search shows.
bool HostIsShortName(const std::string& name) noexcept;
// The current drive (0 = A:), and the current directory names of a drive.
int HostCurrentDrive() noexcept;
bool HostDriveMapped(int drive) noexcept;
const std::vector<std::string>& HostCurrentNames(int drive) noexcept;
void HostSetCurrentDrive(int drive) noexcept;
// Sets a drive's current directory; false when its DOS form would not fit the 64 bytes of
// function 47h (at most 63 characters).
bool HostSetCurrentNames(int drive, const std::vector<std::string>& names) noexcept;
// Names joined with backslashes, upper-cased as DOS shows them when asked.
std::string HostJoinNames(const std::vector<std::string>& names, bool upper);
char HostUpper(char c) noexcept;

// The attribute byte of a host file: directory from the file type, read-only from the owner's
// write permission, hidden, system and archive from user.DOSATTRIB.
uint8_t HostReadAttributes(const std::string& host, const struct stat& info) noexcept;
// Sets read-only through the permissions and the other bits through user.DOSATTRIB (removed
// when none is set). 0 or minus the DOS error.
int16_t HostWriteAttributes(const std::string& host, uint8_t attribute) noexcept;
// The same on an open host descriptor (create).
int16_t HostWriteAttributesFd(int fd, uint8_t attribute) noexcept;
bool HostIsReadOnly(const struct stat& info) noexcept;
// Local time in the DOS packed forms, clamped to what they hold (1980 to 2107).
void HostPackDateTime(time_t when, uint16_t* date, uint16_t* time) noexcept;
time_t HostUnpackDateTime(uint16_t date, uint16_t time) noexcept;
// A host errno as a DOS error code (positive); notFound is the code ENOENT stands for.
int16_t HostDosError(int hostErrno, int16_t notFound) noexcept;
// Closes every file handle above the standard ones (HostResetDrives).
void HostCloseAllFiles() noexcept;
