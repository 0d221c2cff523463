// What a commit (function 68h) and a disk reset (function 0Dh) bring to the disk, seen from the
// file system beneath: a fault drive that logs every sync it gets (support/fault_drive.h). A
// commit syncs the file and then the folder that names it where the layer changed that folder;
// a reset syncs every folder the layer changed, each once, and nothing that is synced already.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "support/fault_drive.h"
#include "support/installer_reset.h"

namespace {

// Drive C: is a fault drive that logs the syncs and changes it gets.
class DosSync : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = std::make_unique<FaultDrive>(FaultPlan{.closes = {}, .listings = {}, .events = true});
    if (!drive_->mounted()) return;
    for (const char* folder : {"A", "B", "C"}) std::filesystem::create_directory(Backing(folder));
    WriteHostText(Backing("A/OLD.TXT"), "old");
    WriteHostText(Backing("A/GOES.TXT"), "goes");
    WriteHostText(Backing("A/MOVES.TXT"), "moves");
    ResetInstallerForTest();
    ASSERT_TRUE(HostMapDrive('C', drive_->folder().c_str()));
    ASSERT_TRUE(HostSetCurrent("C:\\"));
  }
  void TearDown() override {
    HostResetDrives();
    HostResetProcess();
    drive_.reset();
  }
  const FaultDrive& drive() const { return *drive_; }
  std::string Backing(const std::string& relative) const {
    return drive_->backing() + "/" + relative;
  }
  // The syncs the drive got while the call ran, in order.
  std::vector<std::string> SyncsOf(const std::function<void()>& call) const {
    const size_t before = drive_->Injected().size();
    call();
    std::vector<std::string> syncs;
    const std::vector<std::string> lines = drive_->Injected();
    for (size_t i = before; i < lines.size(); ++i)
      if (lines[i].rfind("fsync", 0) == 0) syncs.push_back(lines[i]);
    return syncs;
  }

 private:
  std::unique_ptr<FaultDrive> drive_;
};

using Syncs = std::vector<std::string>;

TEST_F(DosSync, ACommitSyncsTheFileThenTheFolderThatNamesIt) {
  SKIP_UNLESS_FAULT_DRIVE(drive());
  const int16_t made = DosCreate("A\\NEW.TXT", kAttrArchive);
  ASSERT_GE(made, 5);
  ASSERT_EQ(DosWrite(made, 3, "new"), 3);
  EXPECT_EQ(SyncsOf([&] { EXPECT_EQ(DosCommitFile(made), 0); }),
            (Syncs{"fsync A/NEW.TXT", "fsyncdir A"}));
  // The folder is synced now: another commit syncs the file alone.
  ASSERT_EQ(DosWrite(made, 1, "!"), 1);
  EXPECT_EQ(SyncsOf([&] { EXPECT_EQ(DosCommitFile(made), 0); }), (Syncs{"fsync A/NEW.TXT"}));
  EXPECT_EQ(DosClose(made), 0);
  // A file only written in place changed no folder.
  const int16_t old = DosOpen("A\\OLD.TXT", kAccessReadWriteDenyNone);
  ASSERT_GE(old, 5);
  ASSERT_EQ(DosWrite(old, 3, "OLD"), 3);
  EXPECT_EQ(SyncsOf([&] { EXPECT_EQ(DosCommitFile(old), 0); }), (Syncs{"fsync A/OLD.TXT"}));
  EXPECT_EQ(DosClose(old), 0);
  EXPECT_EQ(SyncsOf([] { DosResetDisk(); }), Syncs{}) << "all of it is synced already";
}

TEST_F(DosSync, AResetSyncsEachFolderTheLayerChangedOnce) {
  SKIP_UNLESS_FAULT_DRIVE(drive());
  const struct {
    const char* what;
    std::function<void()> change;
    Syncs syncs;  // the reset's, in the order of the folders' first use
  } cases[] = {
      {"nothing", [] {}, {}},
      {"a file read",
       [] {
         const int16_t handle = DosOpen("A\\OLD.TXT", kAccessReadDenyNone);
         EXPECT_EQ(DosClose(handle), 0);
       },
       {}},
      {"a delete", [] { EXPECT_EQ(DosDelete("A\\GOES.TXT"), 0); }, {"fsyncdir A"}},
      {"a move to another folder",
       [] { EXPECT_EQ(DosRename("A\\MOVES.TXT", "B\\MOVES.TXT"), 0); },
       {"fsyncdir A", "fsyncdir B"}},
      {"a new folder", [] { EXPECT_EQ(DosMakeDir("C\\SUB"), 0); }, {"fsyncdir C"}},
      {"a file made and committed",
       [] {
         const int16_t handle = DosCreate("B\\DONE.TXT", kAttrArchive);
         EXPECT_EQ(DosCommitFile(handle), 0);
         EXPECT_EQ(DosClose(handle), 0);
       },
       {}},
      {"a file made and only closed",
       [] {
         const int16_t handle = DosCreate("C\\OPEN.TXT", kAttrArchive);
         EXPECT_EQ(DosClose(handle), 0);
       },
       {"fsyncdir C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(SyncsOf([] { DosResetDisk(); }), c.syncs);
    EXPECT_EQ(SyncsOf([] { DosResetDisk(); }), Syncs{}) << "a second reset has nothing to do";
  }
}

TEST_F(DosSync, AChangedFolderTheLayerLetsGoOfIsSyncedFirst) {
  SKIP_UNLESS_FAULT_DRIVE(drive());
  // More changed folders than the layer holds: each is synced once, when it is let go or at the
  // reset, and none is forgotten.
  Syncs folders;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "F" + std::to_string(10 + i);
    std::filesystem::create_directory(Backing(name));
    folders.push_back("fsyncdir " + name);
  }
  const Syncs syncs = SyncsOf([] {
    for (int i = 0; i < 24; ++i) {
      const std::string file = "F" + std::to_string(10 + i) + "\\NEW.TXT";
      const int16_t handle = DosCreate(file.c_str(), kAttrArchive);
      ASSERT_GE(handle, 5) << file;
      EXPECT_EQ(DosClose(handle), 0);
    }
    DosResetDisk();
  });
  Syncs sorted = syncs;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, folders);
}

}  // namespace
