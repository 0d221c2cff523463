// Links in the way of the DOS calls: whatever the installer writes, deletes, renames or
// re-attributes, a hard link or a symbolic link in its place never carries the change into
// another name's data, inside the drive or out of it; and a folder swapped for a link between
// the resolution of a path and its use changes nothing outside the drive.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "platform/host/files/beneath.h"
#include "platform/host/files/host_fd.h"
#include "platform/host/files/path_resolution.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

// Everything of a tree that a change through a link could touch: bytes, permissions, date and
// DOS attributes of every entry.
std::map<std::string, std::string> Digest(const fs::path& folder) {
  std::map<std::string, std::string> digest;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info = {};
    lstat(entry.path().c_str(), &info);
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) +
                       "." + std::to_string(info.st_mtim.tv_nsec) + " " + DosAttrib(entry.path());
    if (S_ISREG(info.st_mode)) text += " " + ReadHostText(entry.path());
    digest[fs::relative(entry.path(), folder).string()] = text;
  }
  return digest;
}

enum class InTheWay { kHardLinkOut, kLinkOut, kLinkInside };

const char* NameOf(InTheWay way) {
  switch (way) {
    case InTheWay::kHardLinkOut:
      return "a hard link to a file outside the drive";
    case InTheWay::kLinkOut:
      return "a symbolic link to a file outside the drive";
    default:
      return "a symbolic link to a file elsewhere on the drive";
  }
}

// What a call does to C:\VELOMAR\THE.DAT, and what the user sees of the name afterwards.
struct Operation {
  const char* what;
  int16_t (*call)();
  bool nameRemains;        // THE.DAT is there afterwards, a file of its own
  const char* bytesAfter;  // what it then holds
};

int16_t Create() {
  const int16_t handle = DosCreate("C:\\VELOMAR\\THE.DAT", kAttrArchive);
  if (handle < 0) return handle;
  const int32_t written = DosWrite(handle, 3, "new");
  const int16_t closed = DosClose(handle);
  return written == 3 && closed == 0 ? 0 : -1;
}

int16_t OpenAndWrite() {
  const int16_t handle = DosOpen("C:\\VELOMAR\\THE.DAT", kAccessReadWriteDenyNone);
  if (handle < 0) return handle;
  char first = 0;
  const bool read = DosRead(handle, 1, &first) == 1 && first == 'o';
  const int32_t written = DosWrite(handle, 2, "NE");
  const int16_t dated = DosSetFileDateTime(handle, 0x1CDA, 0xA000);  // 1994-06-26 20:00:00
  const int16_t closed = DosClose(handle);
  return read && written == 2 && dated == 0 && closed == 0 ? 0 : -1;
}

int16_t SetAttributes() {
  return DosSetAttributes("C:\\VELOMAR\\THE.DAT", kAttrReadOnly | kAttrHidden) == 0 ||
                 DosSetAttributes("C:\\VELOMAR\\THE.DAT", 0) == 0
             ? 0
             : -1;
}

int16_t ClearAndDelete() {  // as obsolete files are removed
  (void)DosSetAttributes("C:\\VELOMAR\\THE.DAT", 0);
  return DosDelete("C:\\VELOMAR\\THE.DAT");
}

int16_t Rename() {
  return DosRename("C:\\VELOMAR\\THE.DAT", "C:\\VELOMAR\\OTHER.DAT");
}

class DosLinks : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    Folder("VELOMAR");
    Write("KEEP/TARGET.DAT", "old inside");
    MakeReadOnly(At("KEEP/TARGET.DAT"));
    WriteHostText(outside_.Path("TARGET.DAT"), "old outside");
  }
  void Place(InTheWay way) {
    const fs::path name = At("VELOMAR/THE.DAT");
    std::error_code ignored;
    fs::remove(name, ignored);
    fs::remove(At("VELOMAR/OTHER.DAT"), ignored);
    if (way == InTheWay::kHardLinkOut) fs::create_hard_link(outside_.Path("TARGET.DAT"), name);
    if (way == InTheWay::kLinkOut) fs::create_symlink(outside_.Path("TARGET.DAT"), name);
    if (way == InTheWay::kLinkInside) fs::create_symlink("../KEEP/TARGET.DAT", name);
  }
  TempFolder outside_;
};

TEST_F(DosLinks, NothingButTheNamedFileChanges) {
  const Operation operations[] = {
      {"create and write", Create, true, "new"},
      {"clear or set attributes", SetAttributes, true, nullptr},
      {"clear read-only and delete", ClearAndDelete, false, nullptr},
      {"rename", Rename, false, nullptr},
  };
  const auto outsideBefore = Digest(outside_.path());
  const auto keepBefore = Digest(At("KEEP"));
  for (const InTheWay way : {InTheWay::kHardLinkOut, InTheWay::kLinkOut, InTheWay::kLinkInside}) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(operation.what) + " over " + NameOf(way));
      Place(way);
      EXPECT_EQ(operation.call(), 0);
      EXPECT_EQ(Digest(outside_.path()), outsideBefore);
      EXPECT_EQ(Digest(At("KEEP")), keepBefore);
      const fs::path name = At("VELOMAR/THE.DAT");
      EXPECT_EQ(fs::exists(fs::symlink_status(name)), operation.nameRemains);
      if (operation.nameRemains && operation.bytesAfter != nullptr) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(fs::hard_link_count(name), 1u);
        EXPECT_EQ(ReadHostText(name), operation.bytesAfter);
      }
    }
  }
}

TEST_F(DosLinks, AWriteThroughAnOpenHandleGoesIntoAFileOfItsOwn) {
  // A file opened for reading and writing shows what it shares; the first change gives the name
  // its own copy, so the other name keeps its bytes and its date.
  for (const InTheWay way : {InTheWay::kHardLinkOut, InTheWay::kLinkInside}) {
    SCOPED_TRACE(NameOf(way));
    fs::permissions(At("KEEP/TARGET.DAT"), fs::perms::owner_write, fs::perm_options::add);
    WriteHostText(outside_.Path("TARGET.DAT"), "old");
    WriteHostText(At("KEEP/TARGET.DAT"), "old");
    const auto outsideBefore = Digest(outside_.path());
    const auto keepBefore = Digest(At("KEEP"));
    Place(way);
    EXPECT_EQ(OpenAndWrite(), 0);
    EXPECT_EQ(Digest(outside_.path()), outsideBefore);
    EXPECT_EQ(Digest(At("KEEP")), keepBefore);
    const fs::path name = At("VELOMAR/THE.DAT");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(fs::hard_link_count(name), 1u);
    EXPECT_EQ(ReadHostText(name), "oNE");
  }
}

TEST_F(DosLinks, WhatDosShowsStaysTheSame) {
  // A read-only file in the way is still refused; a link has no attributes of its own, shows
  // what it leads to inside the drive and goes as a link.
  Write("VELOMAR/RO.DAT", "r");
  MakeReadOnly(At("VELOMAR/RO.DAT"));
  fs::create_hard_link(At("VELOMAR/RO.DAT"), At("KEEP/RO2.DAT"));
  EXPECT_EQ(DosCreate("C:\\VELOMAR\\RO.DAT", kAttrArchive), -kDosAccessDenied);
  EXPECT_EQ(DosDelete("C:\\VELOMAR\\RO.DAT"), -kDosAccessDenied);
  Place(InTheWay::kLinkInside);
  EXPECT_EQ(DosGetAttributes("C:\\VELOMAR\\THE.DAT"), 0);
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("C:\\VELOMAR\\THE.DAT", 0, &record), 0);
  EXPECT_EQ(record.size, 10);  // "old inside"
  EXPECT_EQ(DosSetAttributes("C:\\VELOMAR\\THE.DAT", kAttrHidden), -kDosAccessDenied);
  EXPECT_TRUE(fs::is_symlink(At("VELOMAR/THE.DAT")));
  EXPECT_EQ(DosDelete("C:\\VELOMAR\\THE.DAT"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("VELOMAR/THE.DAT"))));
  EXPECT_EQ(ReadHostText(At("KEEP/TARGET.DAT")), "old inside");
}

// ---- A hard link to a file outside the drive takes the name after the resolution ----

fs::path hardLinkReady;  // a hard link to the outside file, made beforehand
fs::path hardLinkName;   // the name it takes
bool hardLinkArmed = false;

void SwapInHardLink() {
  if (!hardLinkArmed) return;
  hardLinkArmed = false;
  ASSERT_EQ(rename(hardLinkReady.c_str(), hardLinkName.c_str()), 0);
}

int16_t OpenWriteTruncateAndDate() {
  const int16_t handle = DosOpen("C:\\VELOMAR\\THE.DAT", kAccessReadWriteDenyNone);
  if (handle < 0) return handle;
  (void)DosWrite(handle, 2, "NE");
  (void)DosWrite(handle, 0, nullptr);  // truncates at the position
  (void)DosSetFileDateTime(handle, 0x1CDA, 0xA000);
  return DosClose(handle);
}

TEST_F(DosLinks, AHardLinkSwappedInAfterTheResolutionChangesNothingOutside) {
  // The outside file is read-only, as the product files an upgrade replaces are.
  MakeReadOnly(outside_.Path("TARGET.DAT"));
  if (!XattrsWork(outside_.path())) GTEST_SKIP() << "no user extended attributes";
  ASSERT_EQ(setxattr(outside_.Path("TARGET.DAT").c_str(), "user.DOSATTRIB", "0x20", 5, 0), 0);
  const struct {
    const char* what;
    int16_t (*call)();
  } cases[] = {
      {"open, write, truncate and date", OpenWriteTruncateAndDate},
      {"create", Create},
      {"clear read-only", [] { return DosSetAttributes("C:\\VELOMAR\\THE.DAT", 0); }},
      {"set read-only and hidden",
       [] { return DosSetAttributes("C:\\VELOMAR\\THE.DAT", kAttrReadOnly | kAttrHidden); }},
      {"clear read-only and delete", ClearAndDelete},
  };
  const auto outsideBefore = Digest(outside_.path());
  hardLinkReady = At("VELOMAR/READY.TMP");
  hardLinkName = At("VELOMAR/THE.DAT");
  for (const bool openat2 : {true, false}) {
    HostUseOpenat2(openat2);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (openat2 ? ", with openat2" : ", walking"));
      Place(InTheWay::kLinkInside);
      fs::remove(At("VELOMAR/THE.DAT"));
      Write("VELOMAR/THE.DAT", "own");
      fs::create_hard_link(outside_.Path("TARGET.DAT"), hardLinkReady);
      hardLinkArmed = true;
      HostSetResolvedHook(SwapInHardLink);
      (void)c.call();  // refused or done on a file of the name's own: either is sound
      HostSetResolvedHook(nullptr);
      EXPECT_FALSE(hardLinkArmed) << "the hook did not run";
      EXPECT_EQ(Digest(outside_.path()), outsideBefore);
      std::error_code ignored;
      fs::remove(hardLinkReady, ignored);
    }
  }
  HostUseOpenat2(true);
}

// ---- Links are followed from the folder that holds them ----

TEST_F(DosDriveTest, ALinkIsFollowedFromItsOwnFolderNotByItsNames) {
  // The current directory C:\A is renamed to B and another folder takes the name A: a link in the
  // current directory still leads beside itself, and up from where it is.
  Write("KEEP.DAT", "root");
  Write("A/T.DAT", "held");
  fs::create_symlink("T.DAT", At("A/L.DAT"));
  fs::create_symlink("../KEEP.DAT", At("A/UP.DAT"));
  ASSERT_TRUE(HostSetCurrent("C:\\A"));
  fs::rename(At("A"), At("B"));
  Write("A/T.DAT", "othr");
  fs::create_symlink("T.DAT", At("A/L.DAT"));
  fs::create_symlink("T.DAT", At("A/UP.DAT"));
  for (const bool openat2 : {true, false}) {
    HostUseOpenat2(openat2);
    for (const auto& [name, bytes] : {std::pair{"L.DAT", "held"}, std::pair{"UP.DAT", "root"}}) {
      SCOPED_TRACE(std::string(name) + (openat2 ? ", with openat2" : ", walking"));
      const int16_t handle = DosOpen(name, kAccessReadDenyNone);
      ASSERT_GE(handle, 5);
      char read[4] = {};
      EXPECT_EQ(DosRead(handle, 4, read), 4);
      EXPECT_EQ(std::string(read, 4), bytes);
      EXPECT_EQ(DosClose(handle), 0);
    }
  }
  HostUseOpenat2(true);
}

TEST_F(DosDriveTest, ALinkToItsParentLeadsThere) {
  Write("ROOT.DAT", "r");
  Folder("SUB");
  fs::create_directory_symlink("..", At("SUB/UP"));
  for (const bool openat2 : {true, false}) {
    SCOPED_TRACE(openat2 ? "with openat2" : "walking");
    HostUseOpenat2(openat2);
    const int16_t handle = DosOpen("SUB\\UP\\ROOT.DAT", kAccessReadDenyNone);
    EXPECT_GE(handle, 5);
    EXPECT_EQ(DosClose(handle), 0);
    ASSERT_EQ(DosChangeDir("SUB\\UP"), 0);
    std::string host;
    ASSERT_TRUE(HostPathOf("ROOT.DAT", host));
    EXPECT_EQ(host, At("ROOT.DAT").string());
    ASSERT_EQ(DosChangeDir("\\"), 0);
  }
  HostUseOpenat2(true);
}

// ---- A folder and a link to a folder outside the drive trade places ----

fs::path swapA;
fs::path swapB;
bool swapArmed = false;

void SwapOnce() {
  if (!swapArmed) return;
  swapArmed = false;
  ASSERT_EQ(renameat2(AT_FDCWD, swapA.c_str(), AT_FDCWD, swapB.c_str(), RENAME_EXCHANGE), 0);
}

class DosFolderSwap : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    Write("VELOMAR/OLD.DAT", "old");
    WriteHostText(outside_.Path("OLD.DAT"), "outside");
    fs::create_directory_symlink(outside_.path(), At("SWAP"));
    swapA = At("VELOMAR");
    swapB = At("SWAP");
  }
  void TearDown() override {
    HostSetResolvedHook(nullptr);
    swapArmed = false;
    DosDriveTest::TearDown();
  }
  // Where the real install folder is now: under one name or the other.
  fs::path RealFolder() const { return fs::is_symlink(At("VELOMAR")) ? At("SWAP") : At("VELOMAR"); }
  TempFolder outside_;
};

TEST_F(DosFolderSwap, BetweenResolutionAndUseNothingOutsideChanges) {
  const struct {
    const char* what;
    int16_t (*call)();
    const char* madeOrLeft;  // what the call leaves in the real folder when it succeeds
    // The call resolves a second path (or the folder again) after the swap: it may be refused
    // then, through the link that now stands in the way.
    bool mayRefuse;
  } cases[] = {
      {"create",
       [] {
         return DosCreate("C:\\VELOMAR\\NEW.DAT", kAttrArchive) >= 0 ? int16_t{0} : int16_t{-1};
       },
       "NEW.DAT", false},
      {"create, relative",
       [] { return DosCreate("NEW.DAT", kAttrArchive) >= 0 ? int16_t{0} : int16_t{-1}; }, "NEW.DAT",
       false},
      {"make directory", [] { return DosMakeDir("C:\\VELOMAR\\SUB"); }, "SUB", false},
      {"delete", [] { return DosDelete("C:\\VELOMAR\\OLD.DAT"); }, nullptr, false},
      {"set attributes", [] { return DosSetAttributes("C:\\VELOMAR\\OLD.DAT", kAttrReadOnly); },
       "OLD.DAT", false},
      {"rename", [] { return DosRename("C:\\VELOMAR\\OLD.DAT", "C:\\VELOMAR\\REN.DAT"); },
       "REN.DAT", true},
      {"search",
       [] {
         DosFindRecord record;
         return DosFindFirst("C:\\VELOMAR\\*.*", 0, &record) == 0 &&
                        std::strcmp(record.name, "OLD.DAT") == 0
                    ? int16_t{0}
                    : int16_t{-1};
       },
       "OLD.DAT", true},
  };
  const auto outsideBefore = Digest(outside_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(HostSetCurrent("C:\\VELOMAR"));
    if (!fs::exists(RealFolder() / "OLD.DAT")) WriteHostText(RealFolder() / "OLD.DAT", "old");
    swapArmed = true;
    HostSetResolvedHook(SwapOnce);
    const int16_t result = c.call();
    if (!c.mayRefuse) {
      EXPECT_EQ(result, 0);
    }
    HostSetResolvedHook(nullptr);
    EXPECT_FALSE(swapArmed) << "the hook did not run";
    EXPECT_EQ(Digest(outside_.path()), outsideBefore);
    if (result == 0 && c.madeOrLeft != nullptr) {
      EXPECT_TRUE(fs::exists(RealFolder() / c.madeOrLeft));
    }
    for (const char* name : {"NEW.DAT", "SUB", "REN.DAT"}) fs::remove(RealFolder() / name);
    std::error_code gone;  // after the delete
    fs::permissions(RealFolder() / "OLD.DAT", fs::perms::owner_write, fs::perm_options::add, gone);
    if (fs::is_symlink(At("VELOMAR"))) {  // the next case starts as this one did
      swapArmed = true;
      SwapOnce();
    }
  }
}

TEST_F(DosFolderSwap, AgainstASwapInALoop) {
  const auto outsideBefore = Digest(outside_.path());
  ASSERT_TRUE(HostSetCurrent("C:\\VELOMAR"));
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (int i = 0; i < 100000 && !stop; ++i) {
      renameat2(AT_FDCWD, swapA.c_str(), AT_FDCWD, swapB.c_str(), RENAME_EXCHANGE);
    }
  });
  for (int i = 0; i < 300; ++i) {
    for (const char* name : {"C:\\VELOMAR\\NEW.DAT", "NEW2.DAT"}) {
      const int16_t handle = DosCreate(name, kAttrArchive);
      if (handle >= 0) {
        (void)DosWrite(handle, 3, "new");
        EXPECT_EQ(DosClose(handle), 0);
      }
      (void)DosSetAttributes(name, kAttrHidden);
      (void)DosDelete(name);
    }
    (void)DosMakeDir("C:\\VELOMAR\\SUB");
    (void)DosDelete("C:\\VELOMAR\\OLD.DAT");
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(Digest(outside_.path()), outsideBefore);
}

// ---- The walk that stands in for openat2 on older kernels ----

TEST_F(DosDriveTest, TheWalkWithoutOpenat2KeepsToTheDrive) {
  TempFolder outside;
  WriteHostText(outside.Path("secret"), "s");
  Write("Sub2/x.dat", "x");
  Folder("Sub/Deep");
  fs::create_symlink("../Sub2", At("Sub/in"));
  fs::create_symlink("../../Sub2/x.dat", At("Sub/Deep/up.dat"));
  fs::create_symlink("../../..", At("Sub/Deep/escape"));
  fs::create_symlink(outside.path(), At("Sub/abs"));
  fs::create_symlink("loop", At("Sub/loop"));
  const struct {
    const char* dos;
    int16_t open;  // DosOpen for reading: >= 0 a handle
  } cases[] = {
      {"C:\\SUB\\IN\\X.DAT", 0},
      {"C:\\SUB\\DEEP\\UP.DAT", 0},
      {"C:\\SUB\\DEEP\\ESCAPE\\SUB2\\X.DAT", -kDosAccessDenied},
      {"C:\\SUB\\ABS\\SECRET", -kDosAccessDenied},
      {"C:\\SUB\\LOOP", -kDosAccessDenied},
  };
  for (const bool openat2 : {true, false}) {
    HostUseOpenat2(openat2);
    for (const auto& c : cases) {
      const int16_t handle = DosOpen(c.dos, kAccessReadDenyNone);
      if (c.open == 0) {
        EXPECT_GE(handle, 5) << c.dos << (openat2 ? " with openat2" : " walking");
        char byte = 0;
        EXPECT_EQ(DosRead(handle, 1, &byte), 1);
        EXPECT_EQ(byte, 'x');
        EXPECT_EQ(DosClose(handle), 0);
      } else {
        EXPECT_EQ(handle, c.open) << c.dos << (openat2 ? " with openat2" : " walking");
      }
    }
  }
  HostUseOpenat2(true);
}

TEST_F(DosDriveTest, OnTheHostsRootAnAbsoluteLinkMeansWhatItSays) {
  // C: is the host's root when no drive is mapped; an absolute link then leads where it says.
  TempFolder place;
  WriteHostText(place.Path("target.dat"), "t");
  fs::create_symlink(place.Path("target.dat"), place.Path("abs.dat"));
  ASSERT_TRUE(HostMapDrive('C', "/"));
  std::string dos = "C:";
  for (const auto& name : fs::path(place.path())) {
    if (name != "/") dos += "\\" + name.string();
  }
  dos += "\\ABS.DAT";
  for (const bool openat2 : {true, false}) {
    HostUseOpenat2(openat2);
    const int16_t handle = DosOpen(dos.c_str(), kAccessReadDenyNone);
    EXPECT_GE(handle, 5) << dos << (openat2 ? " with openat2" : " walking");
    EXPECT_EQ(DosClose(handle), 0);
  }
  HostUseOpenat2(true);
}

// On the host's root a link to the root itself, however spelled, leads to the root or fails; it
// never comes back as a descriptor the process already had (0 is standard input).
TEST(HostLinkBeneath, OnTheHostsRootALinkToTheRootLeadsThereOrFails) {
  TempFolder place;
  const HostFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  const HostFd folder(open(place.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(root.valid() && folder.valid());
  struct stat hostRoot = {};
  ASSERT_EQ(fstat(root.get(), &hostRoot), 0);
  for (const char* target : {"/", "//", "/.", "/./", "/.."}) {
    fs::remove(place.Path("top"));
    fs::create_symlink(target, place.Path("top"));
    for (const bool openat2 : {true, false}) {
      SCOPED_TRACE(std::string(target) + (openat2 ? " with openat2" : " walking"));
      HostUseOpenat2(openat2);
      errno = 0;
      const int fd = HostOpenLinkBeneath(root.get(), folder.get(), "top",
                                         O_PATH | O_DIRECTORY | O_CLOEXEC, true);
      if (fd < 0) {
        EXPECT_EQ(fd, -1);
        EXPECT_NE(errno, 0);
        continue;
      }
      EXPECT_GT(fd, 2) << "a descriptor of the process's own";
      struct stat led = {};
      EXPECT_EQ(fstat(fd, &led), 0);
      EXPECT_TRUE(HostSameObject(led, hostRoot)) << "led elsewhere than the root";
      if (fd > 2) close(fd);
    }
  }
  HostUseOpenat2(true);
}

}  // namespace
}  // namespace dostest
