// Names as MS-DOS takes them: which names a path may hold, the 8.3 form it cuts longer names to,
// and the device names that are never files.
#pragma once

#include <string>

char HostUpper(char c) noexcept;
// A name DOS accepts in a path: no control characters, blanks or "*+,/:;<=>?[\]|, a stem of at
// least one character before the dot and at most one dot. Wildcards are allowed when asked for
// (search patterns). Longer stems and extensions are allowed: DOS cuts them (HostShortForm).
bool HostIsDosName(const std::string& name, bool wildcards = false) noexcept;
// A DOS name that also fits 8.3 (1-8 characters, optionally a dot and 1-3 more): the only names a
// directory search shows.
bool HostIsShortName(const std::string& name) noexcept;
// A valid DOS name cut to 8.3 as MS-DOS cuts it: the stem to 8 characters, the extension to 3, a
// trailing dot dropped ("VERYLONGNAME" is "VERYLONG", "README.TEXT" is "README.TEX").
std::string HostShortForm(const std::string& name);
// NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3 and CLOCK$, in any case and with any extension.
bool HostIsDeviceName(const std::string& name) noexcept;
// The same name in either case.
bool HostSameIgnoringCase(const std::string& a, const char* b) noexcept;
