// DOS attributes and dates on host objects. Read-only is the absence of the owner's write
// permission; hidden, system and archive live in the extended attribute user.DOSATTRIB as the
// text "0x22" and a NUL, the form Samba and dosemu2 use. Attributes are read from and set on the
// object itself, never through a link: a symbolic link has none of its own, and a file that
// shares its data with another name is given data of its own before anything of it changes.
// They are set through a descriptor opened without following a link and checked to be the
// object the chase saw, never through its name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/host/files/path_resolution.h"

bool HostIsReadOnly(const struct stat& info) noexcept;
// The attribute byte of name in folder (the folder itself when name is empty), given what it
// is (object, not followed) and what it leads to (target: the object itself, or a link's target
// inside the drive, which gives only the directory bit).
uint8_t HostAttributesAt(const HostFolder& folder, const std::string& name,
                         const struct stat& object, const struct stat& target) noexcept;
uint8_t HostAttributesOf(const HostPath& path) noexcept;
// Sets the attributes of what a chased path names, through a descriptor of it checked to be what
// the chase saw. 0, or -1 with errno: ESTALE when another object took the name meanwhile (the
// caller chases again), EACCES for what has no attributes DOS may set.
int HostSetAttributesOf(const HostPath& path, uint8_t attribute);
// The same on a descriptor of a file of our own, opened for writing (create).
int HostSetAttributesFd(int fd, uint8_t attribute) noexcept;

// Replaces name in folder, which shares its data (a hard link, or a link inside the drive whose
// target source reads), by a file of its own with the same bytes, permissions, DOS attributes
// and times. A read-write descriptor of it at offset 0, or -1 with errno.
int HostMakeOwnCopy(HostFolder& folder, const std::string& name, int source) noexcept;

// Local time in the DOS packed forms, clamped to what they hold (1980 to 2107).
void HostPackDateTime(time_t when, uint16_t* date, uint16_t* time) noexcept;
time_t HostUnpackDateTime(uint16_t date, uint16_t time) noexcept;
