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

// kExitDone when the file holds a release's table of contents (20 names of 1 to 12 printable
// characters, as a builder writes them), whatever the installer would make of its numbers.
// Otherwise the exit status, with the reason in error: kExitUsageOrFile when the file cannot be
// read; kExitNegative when it is no release (shorter than the header area, which the installer
// reads before it looks at anything, or without the names).
int ReadRelease(const std::string& path, ReleaseInfo& info, std::string& error);

// Empty when the installer would accept the release (payload/release_check.h). Otherwise the
// first reason it would refuse the release, with the numbers concerned.
std::string RefusalReason(const ReleaseInfo& info);
