// DOS paths chased on a drive's descriptors: one call, HostChase, takes a DOS path to the open
// folder that holds its last name and that one name, and on request to a checked descriptor of
// what it names. Every DOS service then acts on that folder and name (openat, unlinkat, mkdirat,
// renameat, fstatat without following links) or on that descriptor, so that nothing the host
// does between the chase and the call can carry it outside the drive.
//
// "." and ".." are taken apart on the DOS names, so ".." stops at the drive's root. Each name
// matches a host name case-insensitively (through the folder's index, platform/host/files/
// host_folders.h): the same spelling first, else the first case-insensitive match in byte order.
// A name is looked up in its 8.3 form, the only form a search shows and the one a new name is
// made in; a longer name as given also finds a host folder of that name (the host's own folders
// on the way to the start directory and the release). Device names (NUL, CON, ...) are never
// looked up on the host. Symbolic links are followed from the folder that holds them, only while
// they stay inside the drive (platform/host/files/beneath.h).
//
// What the flags ask, with C:\DATA holding A.VLA, a folder SUB, LINK.VLA (a link to A.VLA) and
// OUT (a link out of the drive):
//
//   path             flags                 0, and out holds                  -1, and errno
//   C:\DATA\A.VLA    0                     folder DATA, name A.VLA, kFile,   ENOENT: no A.VLA;
//                                          info (its stat)                   ENOTDIR: no DATA
//   DATA\NEW.VLA     kMayBeNew             folder DATA, name NEW.VLA,
//                                          kMissing
//   C:\DATA\         0                     folder C:\, name DATA, kFolder,
//                                          named false
//   C:\DATA\         kParent               -                                 ENOTDIR: no entry
//                                                                            named
//   DATA\LINK.VLA    kParent               name LINK.VLA, kLinkInside,
//                                          target (A.VLA's stat)
//   DATA\A.VLA       kParent | kRegular    file: A.VLA opened O_PATH,        EACCES: no regular
//                                          opened (its stat)                 file; ESTALE: another
//                                                                            took the name
//   DATA\LINK.VLA    kRegular              file: A.VLA, reached from DATA
//   NUL              kRegular              kDevice, no file                  (nothing on the host)
//   ..\DATA          kFolder               directory: DATA, held
//   C:\              kFolder               folder C:\, name "", directory:
//                                          C:\ again
//   DATA\OUT         kFolder               kind kLinkOutside                 ENOTDIR
//   DATA\OUT\X       0                     -                                 EACCES: a folder on
//                                                                            the way leads out
//   C:\DATA\A.VLA    kFolder               -                                 ENOTDIR
//
// A host failure on the way (a folder whose listing breaks off, no descriptor left: HostFault)
// is -1 with its own errno (EIO, EMFILE, ...), never ENOENT: it never passes for a name that is
// not there. A malformed path, an unmapped drive and a device name on the way are ENOTDIR.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files/host_fd.h"
#include "platform/host/files/host_folders.h"

// What a chase asks of a path, or-ed together.
using HostChaseFlags = unsigned;
// The last name need not exist (create, make directory, a rename's target).
constexpr HostChaseFlags kHostChaseMayBeNew = 1u << 0;
// The path ends in a name (not in ".", ".." or a backslash), which the call acts on in the
// folder that holds it (delete, rename, attributes, create, open).
constexpr HostChaseFlags kHostChaseParent = 1u << 1;
// What the path names must be a regular file, or a link inside the drive to one: opened O_PATH
// and checked on that descriptor to be a regular file and the one the lookup saw (HostReopen
// gives a descriptor to read or write it). A device name stays a device: no file.
constexpr HostChaseFlags kHostChaseRegular = 1u << 2;
// What the path names must be a folder, or a link inside the drive to one: held, and checked to
// be the one the lookup saw.
constexpr HostChaseFlags kHostChaseFolder = 1u << 3;

// What the last name of a path is on the host.
enum class HostObject {
  kMissing,      // nothing of that name (kHostChaseMayBeNew only)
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
  // kHostChaseRegular: the file, an O_PATH descriptor, and its stat taken on that descriptor.
  HostFd file;
  struct stat opened = {};
  // kHostChaseFolder: the folder the path names.
  HostFolderRef directory;
};

// What a search saw of an entry it delivered (find_snapshots.h): the folder that holds it, its
// host name there and its stat, not followed. A chase given it takes that stat for the lookup of
// that name in that folder instead of one of its own; whatever the call then opens is checked
// all the same.
struct HostSeen {
  dev_t device = 0;  // the folder's identity
  ino_t inode = 0;
  std::string name;
  struct stat info = {};
  bool twins = false;  // other host names in the folder fold to the same DOS name
};

// Chases a DOS path as the flags ask (the table above). 0, or -1 with errno. Allocates: a
// std::bad_alloc goes to the caller's boundary (dos_boundary.h).
int HostChase(const char* dosPath, HostChaseFlags flags, HostPath& out,
              const HostSeen* seen = nullptr);
// A new descriptor of the file a chase opened (kHostChaseRegular), with the flags given: through
// /proc/self/fd, which leads to that very file; where /proc is missing, its name opened again
// (never following a link out of the drive) and checked to be that file. -1 with errno (ESTALE:
// another file took the name meanwhile).
int HostReopen(const HostPath& path, int flags);
// Whether a descriptor, just opened, is still the object that a chase saw.
bool HostSameObject(const struct stat& a, const struct stat& b) noexcept;

// How often a call chases a path again when the object changed between the chase and the call's
// check of what it opened, before it answers access denied.
constexpr int kHostResolveAttempts = 4;

// Removes every host file that DOS would take for the last name of a chased path, beside the one
// it names (path.name): other spellings in its folder and, in folders whose names fold to its
// folder's, every spelling. Folders are never removed. After a delete or a create, one host file
// (or none) stands for the DOS name; where memory runs out, the twins stay (the call that made
// or removed the name is done all the same).
void HostRemoveTwins(const HostPath& path) noexcept;

// For tests: a hook called after every chase's lookup, before the chase opens what it found and
// before the call acts on it, so that a test can change the host in between. nullptr removes it.
void HostSetResolvedHook(void (*hook)()) noexcept;
