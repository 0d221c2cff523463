// The DOS calls on a drive that fails as network drives do (the fault-injecting file system,
// support/fault_drive.h): a close that reports the writes it lost, a listing that breaks off.
// Each error reaches the caller as its DOS error, never as success, "invalid handle" or "not
// found".
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "support/fault_drive.h"
#include "support/installer_reset.h"

namespace {

// Drive C: is a fault drive with the plan of the test, its root current.
class DosFaults : public ::testing::Test {
 protected:
  void Mount(const FaultPlan& plan) {
    drive_ = std::make_unique<FaultDrive>(plan);
    if (!drive_->mounted()) return;
    ResetInstallerForTest();
    ASSERT_TRUE(HostMapDrive('C', drive_->folder().c_str()));
    ASSERT_TRUE(HostSetCurrent("C:\\"));
  }
  // The layer lets go of every descriptor on the drive before it is unmounted.
  void TearDown() override {
    HostResetDrives();
    HostResetProcess();
    drive_.reset();
  }
  const FaultDrive& drive() const { return *drive_; }
  bool Injected(const std::string& line) const {
    const std::vector<std::string> lines = drive_->Injected();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

 private:
  std::unique_ptr<FaultDrive> drive_;
};

TEST_F(DosFaults, ACloseThatLostTheWritesReportsItsError) {
  const struct {
    const char* name;
    int error;        // what the drive's close reports; 0: nothing
    int16_t result;   // what DosClose answers
  } cases[] = {
      {"EIO.DAT", EIO, -kDosNotReady},
      {"NOSPACE.DAT", ENOSPC, -kDosAccessDenied},
      {"QUOTA.DAT", EDQUOT, -kDosAccessDenied},
      {"INTR.DAT", EINTR, 0},  // the descriptor is closed all the same
      {"FINE.DAT", 0, 0},
  };
  FaultPlan plan;
  for (const auto& c : cases)
    if (c.error != 0) plan.closes.push_back({c.name, c.error});
  Mount(plan);
  SKIP_UNLESS_FAULT_DRIVE(drive());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int16_t handle = DosCreate(c.name, kAttrArchive);
    ASSERT_GE(handle, 5);
    ASSERT_EQ(DosWrite(handle, 5, "bytes"), 5);
    EXPECT_EQ(DosClose(handle), c.result);
    EXPECT_EQ(DosClose(handle), -kDosInvalidHandle) << "the handle is free after any close";
    if (c.error != 0) {
      EXPECT_TRUE(Injected("close " + std::string(c.name) + " " + ErrnoName(c.error)));
      EXPECT_EQ(ReadHostText(drive().Path(c.name)), "") << "the drive kept what it lost";
    } else {
      EXPECT_EQ(ReadHostText(drive().Path(c.name)), "bytes");
    }
  }
  // A handle that only read has nothing to lose: its close succeeds on the same file.
  const int16_t reading = DosOpen("EIO.DAT", kAccessReadDenyNone);
  ASSERT_GE(reading, 5);
  EXPECT_EQ(DosClose(reading), 0);
}

}  // namespace
