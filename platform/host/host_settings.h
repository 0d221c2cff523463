// The host installer's numeric settings, read from the environment in this one place:
// VELOMAR_FREE_x, the free space in bytes that drive x reports. A value is a whole number in
// decimal digits and nothing else (no sign, blank, point or unit), of any size; an empty value is
// no setting. Start-up refuses a value that cannot be read, so that a slip of the keyboard is
// never taken as no limit.
#pragma once

#include <cstdint>
#include <string>

enum class NumberSetting { kUnset, kNumber, kUnreadable };

// What variable holds; for kNumber its value in value, UINT64_MAX for anything larger.
NumberSetting HostNumberSetting(const char* variable, uint64_t& value) noexcept;

// The limit that VELOMAR_FREE_x sets on the free space of drive index (0 is A:); false when it
// sets none.
bool HostFreeSpaceLimit(int driveIndex, uint64_t& limit) noexcept;

// The refusal line for the first numeric setting that cannot be read ("VELOMAR_FREE_C=abc is not
// a number of bytes ..."); empty when every one can.
std::string HostUnreadableSetting();
