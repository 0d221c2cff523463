// A sample release: its product files (sample_product.h), the release file VL2208SL.EXE built
// from them by the real velomar-release, and, when asked for, the distribution archive
// VL2208SL.ZIP that holds it, zipped by zip and stamped by velomar-release.
#pragma once

#include <string>

#include "sample/sample_product.h"

struct SampleRelease {
  SampleProduct product;
  std::string productDir;  // where the product files are written
  std::string releaseDir;  // where VL2208SL.EXE (and VL2208SL.ZIP) go; made when missing
  // The executable part: the host launcher, or with dosInstaller the MS-DOS installer that
  // velomar-release build --dos takes, or the program exe names (build --exe).
  bool dosInstaller = false;
  std::string exe;
  bool archive = false;
  bool bareArchive = false;  // the archive without extra file attributes (zip -X)
};

// What making it said: the standard output and error of each step in turn, and, when a step
// failed, what failed and why.
struct SampleLog {
  std::string out;
  std::string err;
  std::string failure;
  bool ok() const { return failure.empty(); }
};

// Makes the sample release with releaseTool, velomar-release's path.
SampleLog MakeSampleRelease(const SampleRelease& sample, const std::string& releaseTool);

// The paths of the release file and of the archive in sample.releaseDir.
std::string SampleReleasePath(const SampleRelease& sample);
std::string SampleArchivePath(const SampleRelease& sample);
