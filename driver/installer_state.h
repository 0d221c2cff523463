// The state that lives for the whole run and belongs to the driver. The HeaderBlock and the
// transfer buffer are kept behind the code that owns them (payload/release_layout.h,
// driver/file_services.h).
#pragma once

#include <cstdint>

#include "screen/text.h"

struct InstallerState {
  Text ReleaseDir;  // directory of the distribution archive
  Text InstallDir;  // directory to install into
  // The release file, opened by start-up (negative when that failed) and open until after
  // extraction. Every member starts as zero, so that the record takes no room in the MS-DOS
  // program's file.
  int16_t ReleaseHandle = 0;
  int32_t TotalLength = 0;  // validated length of the release file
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
