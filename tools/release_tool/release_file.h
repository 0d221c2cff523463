// Reading a release file on the host exactly as the installer reads it: the header area into the
// HeaderBlock, the trailer unscrambled, then the trailer's fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "payload/release_layout.h"

struct ReleaseEntryInfo {
  std::string name;  // from the trailer (the installer names its output from its own table)
  int32_t size = 0;
  int32_t offset = 0;
  uint8_t key = 0;
};

struct ReleaseInfo {
  int64_t fileLength = 0;
  int32_t totalLength = 0;
  std::array<ReleaseEntryInfo, kEntryCount> entries;
};

// False, with a one-line reason in error, when the file cannot be read or is shorter than the
// header area (the installer reads that much before it looks at anything).
bool ReadRelease(const std::string& path, ReleaseInfo& info, std::string& error);

// Empty when the installer would accept the release: the file's length equals TotalLength and
// every entry lies inside the file. Otherwise the first reason it would refuse the release.
std::string RefusalReason(const ReleaseInfo& info);
