// The DOS calls on a drive that fails as network drives do (the fault-injecting file system,
// support/fault_drive.h): a close that reports the writes it lost, a listing that breaks off.
// Each error reaches the caller as its DOS error, never as success, "invalid handle" or "not
// found".
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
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
    int error;       // what the drive's close reports; 0: nothing
    int16_t result;  // what DosClose answers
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

// Lower-case host names, as a copy made on Linux has them: DOS finds each only through a
// listing of its folder.
void LowerCaseFolder(const std::string& folder) {
  std::filesystem::create_directories(folder + "/sub");
  for (const char* name : {"vl.exe", "vl01.151", "velomar.dsi", "mynotes.txt", "sub/old.vla"})
    WriteHostText(folder + "/" + name, name);
}

TEST_F(DosFaults, AListingThatBreaksOffFailsTheCallThatNeededIt) {
  const struct {
    const char* what;
    int16_t (*call)();
  } calls[] = {
      {"search",
       [] {
         DosFindRecord record;
         return DosFindFirst("LOW\\*.*", 0, &record);
       }},
      {"search for one name",
       [] {
         DosFindRecord record;
         return DosFindFirst("LOW\\VL.EXE", kAttrArchive, &record);
       }},
      {"search below it",
       [] {
         DosFindRecord record;
         return DosFindFirst("LOW\\SUB\\*.VL?", 0, &record);
       }},
      {"open", [] { return DosOpen("LOW\\VL.EXE", kAccessReadDenyNone); }},
      {"attributes", [] { return DosGetAttributes("LOW\\VL01.151"); }},
      {"create (a twin may be there unseen)", [] { return DosCreate("LOW\\VL.EXE", 0); }},
      {"create anew", [] { return DosCreate("LOW\\NEW.TXT", 0); }},
      {"delete", [] { return DosDelete("LOW\\VELOMAR.DSI"); }},
      {"rename", [] { return DosRename("LOW\\MYNOTES.TXT", "LOW\\NOTES.TXT"); }},
      {"make a directory", [] { return DosMakeDir("LOW\\NEWDIR"); }},
      {"change directory", [] { return DosChangeDir("LOW\\SUB"); }},
  };
  const struct {
    int error;
    int16_t result;
  } errors[] = {{EIO, -kDosNotReady}, {ENOMEM, -kDosInsufficientMemory}};
  for (const auto& e : errors) {
    SCOPED_TRACE(ErrnoName(e.error));
    // Every listing of LOW breaks off after the dots and one name.
    Mount({.closes = {}, .listings = {{"LOW", 3, 1, e.error}}});
    SKIP_UNLESS_FAULT_DRIVE(drive());
    LowerCaseFolder(drive().backing() + "/LOW");
    const auto before = std::filesystem::recursive_directory_iterator(drive().backing());
    std::vector<std::string> names;
    for (const auto& entry : before) names.push_back(entry.path().string());
    for (const auto& c : calls) {
      SCOPED_TRACE(c.what);
      const int16_t result = c.call();
      if (result >= 5 && result < 20) (void)DosClose(result);
      EXPECT_EQ(result, e.result);
    }
    EXPECT_TRUE(Injected("listing LOW after 3 " + ErrnoName(e.error)));
    std::vector<std::string> after;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive().backing()))
      after.push_back(entry.path().string());
    EXPECT_EQ(after, names) << "nothing changed on the drive";
    TearDown();
  }
}

TEST_F(DosFaults, AFolderListedOnceStillFailsWhereItMustBeListedAgain) {
  // The first listing of LOW is whole; every later one breaks off.
  Mount({.closes = {}, .listings = {{"LOW", 2, 2, EIO}}});
  SKIP_UNLESS_FAULT_DRIVE(drive());
  LowerCaseFolder(drive().backing() + "/LOW");
  const int16_t handle = DosOpen("LOW\\VL.EXE", kAccessReadDenyNone);  // the first listing
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosClose(handle), 0);
  // A name that the index holds needs no listing (a file without attributes). Once another
  // process changed the folder, a name the index lacks needs one, and so does every search.
  EXPECT_EQ(DosGetAttributes("LOW\\VELOMAR.DSI"), 0);
  WriteHostText(drive().backing() + "/LOW/new.txt", "made behind the layer");
  EXPECT_EQ(DosOpen("LOW\\NEW.TXT", kAccessReadDenyNone), -kDosNotReady);
  DosFindRecord record;
  EXPECT_EQ(DosFindFirst("LOW\\VL*.*", 0, &record), -kDosNotReady);
  EXPECT_TRUE(Injected("listing LOW after 2 EIO"));
}

TEST_F(DosFaults, FilesMadeInAFolderTheLayerMadeNeedNoListingOfIt) {
  // Every listing of OUT breaks off: the layer knows the folder it made, and each file it then
  // makes there, so the 20 creates of an extraction list nothing; a search must list it.
  Mount({.closes = {}, .listings = {{"OUT", 0, 1, EIO}}});
  SKIP_UNLESS_FAULT_DRIVE(drive());
  ASSERT_EQ(DosMakeDir("OUT"), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "OUT\\FILE" + std::to_string(i) + ".DAT";
    const int16_t handle = DosCreate(name.c_str(), kAttrArchive);
    ASSERT_GE(handle, 5) << name;
    EXPECT_EQ(DosWrite(handle, 4, "data"), 4);
    EXPECT_EQ(DosCommitFile(handle), 0);
    EXPECT_EQ(DosClose(handle), 0);
  }
  EXPECT_EQ(DosRename("OUT\\FILE0.DAT", "OUT\\FIRST.DAT"), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive().backing() + "/OUT"),
                          std::filesystem::directory_iterator()),
            20);
  DosFindRecord record;
  EXPECT_EQ(DosFindFirst("OUT\\*.*", 0, &record), -kDosNotReady);
  EXPECT_TRUE(Injected("listing OUT after 0 EIO"));
}

}  // namespace
