// A look at a FAT drive inside a disk image with fsck.fat -n (Debian's dosfstools), which
// changes nothing: what a power cut or a crash of the DOS machine left on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DosDiskCheck {
  bool ran = false;
  int exitCode = -1;                       // 0: nothing found
  int clusterBytes = 0;                    // the drive's cluster size
  int lostClusters = 0;                    // clusters in use that no file or folder holds
  std::vector<std::string> otherFindings;  // cross-links, bad chains, wrong sizes, ...
  std::string report;                      // all that it said
};

// fsck.fat -n of the FAT drive that starts at that sector of the image; work is a folder for a
// copy of it.
DosDiskCheck CheckFatDrive(const std::string& image, int64_t startSector, const std::string& work);
