// What a commit (function 68h) and a disk reset (function 0Dh) bring to the disk, seen from the
// file system beneath: a fault drive that logs every sync it gets (support/fault_drive.h). A
// commit syncs the file, and the folder that names it where the layer changed that folder before
// the next change that depends on it; a reset syncs every folder the layer changed, each once,
// and nothing that is synced already.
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

// A committed file's data is synced at once; its new name, with the folder, before the next
// change that a power cut must not show without it. New names one after another share the
// folder's sync: an extraction's files.
TEST_F(DosSync, ACommitSyncsTheFileNowAndItsFolderBeforeAChangeThatDependsOnIt) {
  SKIP_UNLESS_FAULT_DRIVE(drive());
  const auto commitNew = [](const char* name) {
    const int16_t made = DosCreate(name, kAttrArchive);
    EXPECT_GE(made, 5) << name;
    EXPECT_EQ(DosWrite(made, 3, "new"), 3);
    EXPECT_EQ(DosCommitFile(made), 0);
    EXPECT_EQ(DosClose(made), 0);
  };
  EXPECT_EQ(SyncsOf([&] { commitNew("A\\NEW.TXT"); }), Syncs{"fsync A/NEW.TXT"});
  EXPECT_EQ(SyncsOf([&] { commitNew("A\\TWO.TXT"); }), Syncs{"fsync A/TWO.TXT"})
      << "a new name does not wait for the one before";
  // Each change that could take the place of what was committed: the folder is synced first.
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a delete", [] { EXPECT_EQ(DosDelete("A\\GOES.TXT"), 0); }},
      {"a rename", [] { EXPECT_EQ(DosRename("A\\MOVES.TXT", "A\\MOVED.TXT"), 0); }},
      {"a file emptied",
       [] {
         const int16_t handle = DosCreate("A\\OLD.TXT", kAttrArchive);
         EXPECT_GE(handle, 5);
         EXPECT_EQ(DosClose(handle), 0);
       }},
      {"a file opened to be written",
       [] {
         const int16_t handle = DosOpen("A\\NEW.TXT", kAccessReadWriteDenyNone);
         EXPECT_GE(handle, 5);
         EXPECT_EQ(DosClose(handle), 0);
       }},
      {"a reset", [] { DosResetDisk(); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "B\\N" + std::to_string(n) + ".TXT";
    EXPECT_EQ(SyncsOf([&] { commitNew(name.c_str()); }),
              Syncs{"fsync B/N" + std::to_string(n++) + ".TXT"});
    const Syncs syncs = SyncsOf(c.change);
    EXPECT_NE(std::find(syncs.begin(), syncs.end(), "fsyncdir B"), syncs.end())
        << "the committed name was not synced first";
    DosResetDisk();
  }
  // A file only written in place changed no folder: its commit has nothing owed.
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
      {"a file made and committed (its folder's sync owed)",
       [] {
         const int16_t handle = DosCreate("B\\DONE.TXT", kAttrArchive);
         EXPECT_EQ(DosCommitFile(handle), 0);
         EXPECT_EQ(DosClose(handle), 0);
       },
       {"fsyncdir B"}},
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
