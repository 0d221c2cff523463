// Following a symbolic link so that nothing outside a drive's folder can be reached: the kernel
// resolves it with openat2 (RESOLVE_BENEATH, RESOLVE_NO_MAGICLINKS), or, where the kernel lacks
// openat2, a walk of one name at a time with O_NOFOLLOW does the same. A ".." or a symbolic link
// that would leave the folder, an absolute link and a /proc magic link all fail. The chase
// (path_resolution.h) follows every link through here.
#pragma once

// Follows the link name in the folder held as folderFd, below the drive's folder rootFd, and
// opens what it leads to with flags; links met on the way are followed while they stay below
// rootFd, including the last one. Its ".." climbs from that folder as the host has it now (not
// by the names it was reached by), and nothing above rootFd is reached. When the drive's folder
// is the host's root (hostRoot), an absolute link means what it means to the host: nothing lies
// outside that folder anyway. A descriptor, or -1 with errno
// (EXDEV when the link would leave the folder, ELOOP for too many links). Allocates on the walk
// without openat2.
int HostOpenLinkBeneath(int rootFd, int folderFd, const char* name, int flags,
                        bool hostRoot = false);

// For tests: false makes the links be followed by the walk without openat2, as on an older
// kernel.
void HostUseOpenat2(bool use) noexcept;
