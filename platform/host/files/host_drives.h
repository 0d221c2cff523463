// DOS drives over host folders. A drive letter maps to a host folder, held open as a directory
// descriptor for the whole run, and so is each drive's current directory; there is a current
// drive. Every DOS path is resolved from one of those descriptors (platform/host/files/
// path_resolution.h), so nothing outside a drive's folder is ever reached.
//
// The first part is for the start-up, tests and tools: map drives, set the current directory,
// translate paths. The second part is what the DOS service files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_services.h"

// Unmaps every drive, makes C: the current drive, closes every open file handle and ends every
// search. Tests call it between cases.
void HostResetDrives() noexcept;
// Maps drive letter (A-Z, either case) to an existing host folder; false when the letter or the
// folder is not usable. The folder is kept open, and its canonical absolute path is kept for
// HostDosPathOf.
bool HostMapDrive(char letter, const char* hostFolder) noexcept;
// The canonical host folder of drive 0 (A:) to 25, or empty when the drive is not mapped.
std::string HostDriveFolder(int drive);
// Makes a DOS directory ("D:\WORK", "D:", "\SUB") the current one: selects its drive and sets
// that drive's current directory. False (and nothing changed) when it is not an existing
// directory.
bool HostSetCurrent(const char* dosDirectory) noexcept;
// Where a DOS path leads on the host (its directories must exist, the last name need not), for
// tests and messages; the DOS services never use such a path. False when the path is malformed,
// names a missing directory or a device, or leads out of the drive.
bool HostPathOf(const char* dosPath, std::string& hostPath);
// The DOS path ("C:\SUB\FILE.TXT", host names kept as they are) of an absolute host path, on the
// drive whose folder holds it most closely. 0, -kDosInvalidDrive when no mapped drive holds it,
// or -kDosPathNotFound when one of its names cannot be a DOS name.
int16_t HostDosPathOf(const std::string& hostPath, std::string& dosPath);

// ---- Shared by the DOS service files ----

constexpr int kHostDriveCount = 26;
constexpr int16_t kDosNotSameDevice = 17;  // rename across drives (function 56h)

// The current drive (0 = A:), and whether a drive is mapped.
int HostCurrentDrive() noexcept;
bool HostDriveMapped(int drive) noexcept;
void HostSetCurrentDrive(int drive) noexcept;
// A drive's folder and current directory, as descriptors (-1 when the drive is not mapped).
int HostDriveRootFd(int drive) noexcept;
int HostCurrentFd(int drive) noexcept;
// Whether a drive's folder is the host's root "/" (Z: unless VELOMAR_DRIVE_Z says otherwise).
bool HostDriveIsHostRoot(int drive) noexcept;
// The current directory of a drive as host names below its folder.
const std::vector<std::string>& HostCurrentNames(int drive) noexcept;
// Makes folderFd (taken over) with those names a drive's current directory; false (and the
// descriptor closed) when its DOS form would not fit the 64 bytes of function 47h.
bool HostSetCurrentFolder(int drive, int folderFd, const std::vector<std::string>& names) noexcept;
// Names joined with a separator, upper-cased as DOS shows them when asked.
std::string HostJoinNames(const std::vector<std::string>& names, char separator, bool upper);
// A host errno as a DOS error code (positive); notFound is the code ENOENT stands for.
int16_t HostDosError(int hostErrno, int16_t notFound) noexcept;
// Closes every file handle above the standard ones (HostResetDrives).
void HostCloseAllFiles() noexcept;
