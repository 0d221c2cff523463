// Opening a path below a folder descriptor so that nothing outside the folder can be reached:
// the kernel resolves it with openat2 (RESOLVE_BENEATH, RESOLVE_NO_MAGICLINKS), or, where the
// kernel lacks openat2, a walk of one name at a time with O_NOFOLLOW does the same. A ".." or a
// symbolic link that would leave the folder, an absolute link and a /proc magic link all fail.
#pragma once

// An open descriptor of relative (names separated by '/') below folderFd, or -1 with errno set
// (EXDEV when the path would leave the folder, ELOOP for too many links). Symbolic links are
// followed while they stay below the folder, including the last name. When the folder is the
// host's root, an absolute link means what it means to the host (RESOLVE_IN_ROOT): nothing lies
// outside that folder anyway.
int HostOpenBeneath(int folderFd, const char* relative, int flags, bool hostRoot = false) noexcept;

// Follows the link name in the folder held as folderFd, below the drive's folder rootFd: its ".."
// climbs from that folder as the host has it now (not by the names it was reached by), and
// nothing above rootFd is reached. hostRoot as above.
int HostOpenLinkBeneath(int rootFd, int folderFd, const char* name, int flags,
                        bool hostRoot = false) noexcept;

// For tests: false makes HostOpenBeneath walk without openat2, as on an older kernel.
void HostUseOpenat2(bool use) noexcept;
