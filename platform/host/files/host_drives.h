// DOS drives over host folders. A drive letter maps to a host folder, held open as a directory
// descriptor for the whole run, and so is each drive's current directory; there is a current
// drive. Every DOS path is chased from one of those descriptors (HostChase, platform/host/files/
// path_resolution.h), so nothing outside a drive's folder is ever reached.
//
// Every call acts on a descriptor, or on one name in a held folder, and decides from what it
// checked on that descriptor, so that nothing the host does between the check and the use can
// carry a change outside the drive or into another name's data:
//
//   open            the file opened O_PATH without following a link (a link inside the drive is
//                   followed from the folder that holds it), then fstat: a regular file, the
//                   inode the chase saw, its link count; then opened to read or write through
//                   its /proc/self/fd entry, which leads to that inode and no other (without
//                   /proc: by name again, O_NOFOLLOW, and fstat: that inode). Shared data is only
//                   read until the first change gives the name its own copy, made from that
//                   descriptor.
//   create          a new name made with O_EXCL, or the file opened without following a link and
//                   checked by fstat (regular, not read-only, one link; else the name gets a new
//                   file); truncated through that descriptor.
//   delete          unlinkat of one name: a name goes, no data changes and no folder goes (no
//                   AT_REMOVEDIR); a swap meanwhile only changes which object loses the name.
//                   Right after a search delivered the name, the search's stat of it decides
//                   (read-only, a folder) in place of one of its own (HostTakeFound).
//   rename          renameat2 of one name to one new name (RENAME_NOREPLACE): no data changes.
//   make directory  mkdirat of a new name.
//   change dir      the folder held of the identity that the stat of its name showed, or opened
//                   O_PATH | O_DIRECTORY | O_NOFOLLOW and checked by fstat to be that identity
//                   (a link inside the drive: followed from its folder), held from then on.
//   set attributes  the object opened O_PATH | O_NOFOLLOW, then fstat: the type and inode the
//                   chase saw; mode and DOSATTRIB set through that descriptor (on its own copy
//                   first when its data is shared).
//   set date        futimens on the handle's descriptor (after its own copy when shared).
//   find            listings of the folder (one for each 32,768 names it matches), taken as
//                   change dir takes it; reads only.
//
// A check that fails (another object took the name meanwhile) chases the path again, at most
// kHostResolveAttempts times, then answers access denied. Folders on the way are held by
// identity (host_folders.h): a stat of the name must show the folder held.
//
// Host names that fold to one DOS name (vl.exe and VL.EXE, data\a.vla and DATA\A.VLA) are one
// file to DOS: after a delete of a DOS name no host file folding to it remains, and a create
// leaves exactly one (HostRemoveTwins). Folders whose names fold alike (DATA and Data) are one
// folder: a name is looked for in each (the one the path names first, then the others in byte
// order), a search lists what they all hold, and a new name goes into the first. A mount point
// inside a drive's folder (a bind mount placed by root) is part of the drive, as a network drive
// is on a DOS machine: ".." climbs out of it to the folder it is mounted in, and nothing keeps a
// path from crossing it.
//
// Names are made as DOS makes them (dos_names.h): longer names are cut to 8.3 ("VERYLONGNAME" is
// "VERYLONG"), a name with two dots is refused, and device names (NUL, CON, AUX, PRN, COM1-COM4,
// LPT1-LPT3, CLOCK$, with any extension) are devices that take every write and are never made on
// the host. A name is looked up in its 8.3 form, the only form a search shows, so what a search
// shows opens under that name and what a create makes a search finds; an existing object named
// in its exact host spelling opens too (the program's own path), and a host folder of a longer
// name is entered by it. Attributes (file_attributes.h): read-only is the owner's write bit
// missing, hidden, system and archive live in user.DOSATTRIB ("0x22").
//
// A host failure (a listing that breaks off, a read error, no descriptor left) fails the call
// that met it with its DOS error (HostFault); it never reads as a name that is not there. Inside
// the layer a failure is -1 with errno; the DOS services turn it into the DOS error at their
// noexcept edge (platform/host/files/dos_boundary.h).
//
// Limits. The layer learns of names that another process makes in a folder from the folder's
// times (host_folders.h): where those times do not change when a name is made (a network drive
// whose attributes the host caches, NFS's or SMB's attribute cache), a name made by another
// process is seen only once the layer's own next change of that folder (or its next search)
// lists it anew; a name another process removed is noticed at the first lookup of it.
//
// The first part is for the start-up, tests and tools: map drives, set the current directory,
// translate paths. The second part is what the DOS service files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/files/host_folders.h"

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
// directory, when its DOS form would not fit 63 characters (kDosPathNotFound in *error), or on
// a host failure (its DOS error in *error: kDosTooManyOpenFiles where no descriptor is left).
bool HostSetCurrent(const char* dosDirectory, int16_t* error = nullptr) noexcept;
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
// The same as held folders (host_folders.h), nullptr when the drive is not mapped: the drive
// table holds them, so that a path walked from one needs no descriptor of its own.
HostFolderRef HostDriveRoot(int drive) noexcept;
HostFolderRef HostCurrentFolder(int drive) noexcept;
// Whether a drive's folder is the host's root "/" (Z: unless VELOMAR_DRIVE_Z says otherwise).
bool HostDriveIsHostRoot(int drive) noexcept;
// The current directory of a drive as host names below its folder.
const std::vector<std::string>& HostCurrentNames(int drive) noexcept;
// Makes a held folder with those names a drive's current directory. -1 with errno when the drive
// is not mapped (ENOTDIR) or the directory's DOS form would not fit the 64 bytes of function 47h
// (ENAMETOOLONG).
int HostSetCurrentFolder(int drive, HostFolderRef folder, const std::vector<std::string>& names);
// Names joined with a separator, upper-cased as DOS shows them when asked.
std::string HostJoinNames(const std::vector<std::string>& names, char separator, bool upper);
// A host errno as a DOS error code (positive); notFound is the code ENOENT stands for.
int16_t HostDosError(int hostErrno, int16_t notFound) noexcept;
// Whether an errno says that the host failed to look (a read error, no descriptor or memory
// left, a network drive gone) rather than what it found: a call that meets one fails with its
// DOS error, and never answers "not found" in its place.
bool HostFault(int hostErrno) noexcept;
// Minus the DOS error of errno, notFound standing for ENOENT: how a DOS service answers a
// failure of the layer inside it (dos_boundary.h).
int16_t HostDosFailure(int16_t notFound) noexcept;
// Closes every file handle above the standard ones (HostResetDrives).
void HostCloseAllFiles() noexcept;
