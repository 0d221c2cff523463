/*
 * Reads unsigned decimal numbers from environment variables. The free-space query and the start-up
 * check go through the same parser, so a value refused by one is never taken as a limit by the
 * other.
 */
#include "platform/host/host_settings.h"

#include <cstdlib>

#include "platform/host/files/host_drives.h"

namespace {

// "VELOMAR_FREE_" and the drive's letter.
struct FreeSpaceVariable {
  explicit FreeSpaceVariable(int driveIndex) noexcept {
    const char prefix[] = "VELOMAR_FREE_";
    for (int k = 0; k < static_cast<int>(sizeof prefix) - 1; ++k) name[k] = prefix[k];
    // Thirteen prefix characters and the letter leave two zero bytes of the sixteen, which end the
    // string.
    name[sizeof prefix - 1] = static_cast<char>('A' + driveIndex);
  }
  char name[16] = {};
};

}  // namespace

NumberSetting HostNumberSetting(const char* variable, uint64_t& value) noexcept {
  const char* text = std::getenv(variable);
  if (text == nullptr || text[0] == '\0') return NumberSetting::kUnset;
  uint64_t number = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return NumberSetting::kUnreadable;
    const auto digit = static_cast<uint64_t>(*c - '0');
    // Tested before multiplying, so nothing wraps: with digit 5 the bound is 1844674407370955161,
    // and a larger number sticks at UINT64_MAX through the remaining digits.
    number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
  }
  value = number;
  return NumberSetting::kNumber;
}

bool HostFreeSpaceLimit(int driveIndex, uint64_t& limit) noexcept {
  return HostNumberSetting(FreeSpaceVariable(driveIndex).name, limit) == NumberSetting::kNumber;
}

std::string HostUnreadableSetting() {
  for (int drive = 0; drive < kHostDriveCount; ++drive) {
    const FreeSpaceVariable variable(drive);
    uint64_t ignored = 0;
    if (HostNumberSetting(variable.name, ignored) == NumberSetting::kUnreadable)
      return std::string(variable.name) + "=" + std::getenv(variable.name) +
             " is not a number of bytes (digits only, as in 1000000)";
  }
  return std::string();
}
