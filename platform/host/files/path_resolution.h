// DOS paths resolved on a drive's descriptors. A path becomes the open folder that holds its last
// name and that one name; every DOS service then acts on that folder and name (openat, unlinkat,
// mkdirat, renameat, fstatat without following links), so that nothing the host does between the
// resolution and the call can carry it outside the drive.
//
// "." and ".." are taken apart on the DOS names, so ".." stops at the drive's root. Each name
// matches a host name case-insensitively (through the folder's index, platform/host/files/
// host_folders.h): the same spelling first, else the first case-insensitive match in byte order.
// A name is looked up in its 8.3 form, the only form a search shows and the one a new name is
// made in; a longer name as given also finds a host folder of that name (the host's own folders
// on the way to the start directory and the release). Device names (NUL, CON, ...) are never
// looked up on the host. Symbolic links are followed from the folder that holds them, only while
// they stay inside the drive.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files/host_fd.h"
#include "platform/host/files/host_folders.h"

// Whether the last name of a DOS path must exist (open, delete) or may be new (create, make
// directory, rename target).
enum class HostLookup { kExisting, kMayBeNew };

// What the last name of a path is on the host.
enum class HostObject {
  kMissing,      // nothing of that name (HostLookup::kMayBeNew only)
  kFile,         // a regular file
  kFolder,       // a directory
  kLinkInside,   // a symbolic link to a file or folder inside the drive
  kLinkOutside,  // a symbolic link that leads out of the drive, or nowhere
  kDevice,       // a DOS device name: nothing on the host
  kOther,        // a pipe, socket or device node of the host
};

struct HostPath {
  int drive = -1;                  // 0 = A:
  HostFolderRef folder;            // the folder that holds the last name
  std::string name;                // the last name as the host has it (or will make it); empty
                                   // when the path is a drive's root or current directory
  std::vector<std::string> names;  // host names from the drive's folder to the object
  bool named = false;              // the path ends in a name, not in ".", ".." or a backslash
  HostObject kind = HostObject::kMissing;
  struct stat info = {};    // of the object itself, not followed
  struct stat target = {};  // of what it leads to: info, or a link's target inside the drive
  // The folder above folder and folder's host name in it, when the walk stepped into folder by
  // name (not through a link, not the start folder): where folders that fold alike live.
  HostFolderRef parent;
  std::string folderName;
};

// Resolves a DOS path. 0, or minus kDosPathNotFound (malformed, unmapped drive, missing or
// device directory), kDosFileNotFound (missing last name under kExisting), kDosAccessDenied (a
// directory on the way that is a link leading out of the drive or nowhere), or the DOS error of
// a host failure on the way (HostFault: a folder whose listing breaks off, no descriptor left),
// which never passes for a name that is not there.
int16_t HostResolve(const char* dosPath, HostLookup lookup, HostPath& out);
// Opens the object of a resolved path that is a folder or a link to one inside the drive, as an
// O_PATH descriptor; -1 otherwise.
int HostOpenFolder(const HostPath& path) noexcept;
// Opens the object of a resolved path that is a file, or a link to one inside the drive, with
// the flags given (never following a link out of the drive), and checks the descriptor: a
// regular file, the one the resolution saw (its stat in opened). -1 with errno otherwise: EACCES
// for what is no regular file, ESTALE when another file took the name meanwhile (resolve again).
int HostOpenTarget(const HostPath& path, int flags, struct stat& opened) noexcept;
// Follows a link named in a held folder (a resolved path's last name, a search's entry), staying
// inside the drive; -1 with errno when it leads out or nowhere.
int HostFollowLink(int drive, const HostFolder& folder, const std::string& name,
                   int flags) noexcept;
// Whether a descriptor, just opened, is still the object that a resolution saw.
bool HostSameObject(const struct stat& a, const struct stat& b) noexcept;

// How often a call resolves a path again when the object changed between the resolution and the
// call's check of what it opened, before it answers access denied.
constexpr int kHostResolveAttempts = 4;

// Removes every host file that DOS would take for the last name of a resolved path, beside the
// one it names (path.name): other spellings in its folder and, in folders whose names fold to
// its folder's, every spelling. Folders are never removed. After a delete or a create, one host
// file (or none) stands for the DOS name.
void HostRemoveTwins(const HostPath& path) noexcept;

// For tests: a hook called after every resolution, before the call acts on it, so that a test
// can change the host in between. nullptr removes it.
void HostSetResolvedHook(void (*hook)()) noexcept;
