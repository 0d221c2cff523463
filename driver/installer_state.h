// The state that lives for the whole run and belongs to the driver. The HeaderBlock and the
// transfer buffer are kept behind the code that owns them (payload/release_layout.h,
// driver/file_services.h).
#pragma once

#include <cstdint>

#include "screen/text.h"

struct InstallerState {
  Text ReleaseDir;             // directory of the distribution archive
  Text InstallDir;             // directory to install into
  int16_t ReleaseHandle = -1;  // the release file, open from start-up until after extraction
  int32_t TotalLength = 0;     // validated length of the release file
  // Bytes of the release file not yet written out. Wider than 32 bits: entries that overlap can
  // write more than the file holds, and more than 2 GiB over it.
  int64_t BytesToExtract = 0;
  // Sizes of product files the installation will replace. Wider than 32 bits so that the sum of
  // nine file sizes, and free space plus credit, can never overflow.
  int64_t SpaceCredit = 0;
  bool MonoDisplay = false;  // 80x25 monochrome display
};
extern InstallerState Installer;

// InstallKind values: greater than kFreshInstall means an upgrade.
constexpr uint8_t kFreshInstall = '0';
constexpr uint8_t kUpgrade = '1';
