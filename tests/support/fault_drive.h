// A real folder seen through the fault-injecting file system (velomar-fault-fs,
// support/fault_fs_server.cpp) for the length of a test, with the faults of its plan
// (support/fault_plan.h): a test maps folder() as a DOS drive, or hands it to the installer.
//
//   FaultDrive d({.closes = {{"VELOMAR/VLHELP.TXT", EIO}}, .listings = {}});
//   SKIP_UNLESS_FAULT_DRIVE(d);
//   ... VELOMAR_DRIVE_D=d.folder(); d.Injected() lists the faults brought so far.
//
// Made, it mounts the server's file system on a fresh folder over a fresh backing folder and
// waits until it serves; gone, it unmounts (fusermount3 -u, lazily when something still holds
// the mount) and ends the server, also after a failed test. The server runs in a session of its
// own and gets SIGTERM when the test process ends, whichever way, and then unmounts itself; a
// mount whose server was killed outright (a dead connection) is swept by the next FaultDrive.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fault_plan.h"
#include "support/host_files.h"

class FaultDrive {
 public:
  explicit FaultDrive(const FaultPlan& plan = {});
  ~FaultDrive();
  FaultDrive(const FaultDrive&) = delete;
  FaultDrive& operator=(const FaultDrive&) = delete;

  // What this machine lacks for a fault drive (/dev/fuse, fusermount3, the server program);
  // empty when nothing is missing.
  static std::string Missing();

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // The mount point, and the real folder beneath it (for set-up the faults must not meet).
  const std::string& folder() const { return mount_; }
  const std::string& backing() const { return backing_; }
  // The host path of a path relative to the mount point.
  std::string Path(const std::string& relative) const { return mount_ + "/" + relative; }
  // The faults brought so far, one a line as the server logs them ("close VELOMAR/VLHELP.TXT
  // EIO", "listing VELOMAR after 3 EIO").
  std::vector<std::string> Injected() const;

 private:
  void Unmount();

  TempFolder root_;
  std::string backing_;
  std::string mount_;
  pid_t server_ = -1;
  bool mounted_ = false;
  std::string why_;
};

// Skips the test where this machine cannot have a fault drive, unless VELOMAR_REQUIRE_FUSE is
// set (the test script sets it); a drive that could be had but did not mount fails the test.
#define SKIP_UNLESS_FAULT_DRIVE(drive)                                            \
  do {                                                                            \
    if ((drive).mounted()) break;                                                 \
    const std::string missing_fuse_ = FaultDrive::Missing();                      \
    if (!missing_fuse_.empty() && std::getenv("VELOMAR_REQUIRE_FUSE") == nullptr) \
      GTEST_SKIP() << missing_fuse_ << " is missing";                             \
    FAIL() << "no fault drive: " << (drive).why();                                \
  } while (false)
