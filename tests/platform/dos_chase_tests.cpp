// The chase of DOS paths (platform/host/files/path_resolution.h) on real files: what each flag
// asks, row by row as its header's table has it, the errno of each way a path can fail, and the
// search's stat handed to the one call that follows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/path_resolution.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

// C:\DATA holds A.VLA, a folder SUB, LINK.VLA (a link to A.VLA) and OUT (a link out of the
// drive), as in the table.
class DosChase : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    Write("DATA/A.VLA", "bytes");
    Folder("DATA/SUB");
    fs::create_symlink("A.VLA", At("DATA/LINK.VLA"));
    fs::create_directory_symlink(outside_.path(), At("DATA/OUT"));
  }
  static struct stat StatOf(const fs::path& path) {
    struct stat info = {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
  }
  static bool Same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  TempFolder outside_;
};

TEST_F(DosChase, EachFlagAsksWhatTheTableSays) {
  const struct {
    const char* path;
    HostChaseFlags flags;
    HostObject kind;
    const char* name;
    bool named;
    bool file;       // a descriptor of a regular file
    bool directory;  // a held folder
  } rows[] = {
      {"C:\\DATA\\A.VLA", 0, HostObject::kFile, "A.VLA", true, false, false},
      {"DATA\\NEW.VLA", kHostChaseMayBeNew, HostObject::kMissing, "NEW.VLA", true, false, false},
      {"C:\\DATA\\", 0, HostObject::kFolder, "DATA", false, false, false},
      {"DATA\\LINK.VLA", kHostChaseParent, HostObject::kLinkInside, "LINK.VLA", true, false, false},
      {"DATA\\A.VLA", kHostChaseParent | kHostChaseRegular, HostObject::kFile, "A.VLA", true, true,
       false},
      {"DATA\\LINK.VLA", kHostChaseRegular, HostObject::kLinkInside, "LINK.VLA", true, true, false},
      {"NUL", kHostChaseRegular, HostObject::kDevice, "NUL", true, false, false},
      {"C:\\", kHostChaseFolder, HostObject::kFolder, "", false, false, true},
      {"DATA\\SUB", kHostChaseFolder, HostObject::kFolder, "SUB", true, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " with flags " + std::to_string(row.flags));
    HostPath path;
    ASSERT_EQ(HostChase(row.path, row.flags, path), 0) << std::strerror(errno);
    EXPECT_EQ(path.kind, row.kind);
    EXPECT_EQ(path.name, row.name);
    EXPECT_EQ(path.named, row.named);
    EXPECT_EQ(path.file.valid(), row.file);
    EXPECT_EQ(path.directory != nullptr, row.directory);
    if (row.file) {
      EXPECT_TRUE(S_ISREG(path.opened.st_mode));
      EXPECT_TRUE(Same(path.opened, StatOf(At("DATA/A.VLA"))));
    }
  }
}

TEST_F(DosChase, EachWayToFailHasItsErrno) {
  Write("PLAIN.TXT");
  const struct {
    const char* path;
    HostChaseFlags flags;
    int error;
  } rows[] = {
      {"C:\\DATA\\NONE.VLA", 0, ENOENT},          // no such last name
      {"C:\\NODIR\\A.VLA", 0, ENOTDIR},           // no such folder on the way
      {"C:\\PLAIN.TXT\\A.VLA", 0, ENOTDIR},       // a file on the way
      {"C:\\NUL\\A.VLA", 0, ENOTDIR},             // a device on the way
      {"C:\\DA*A\\A.VLA", 0, ENOTDIR},            // no DOS name
      {"Q:\\A.VLA", 0, ENOTDIR},                  // a drive not mapped
      {"C:\\DATA\\", kHostChaseParent, ENOTDIR},  // no name to act on
      {"C:\\DATA\\..", kHostChaseParent | kHostChaseMayBeNew, ENOTDIR},
      {"C:\\DATA\\OUT\\X", kHostChaseMayBeNew, EACCES},  // a folder on the way leads out
      {"C:\\DATA\\SUB", kHostChaseRegular, EACCES},      // a folder is no file
      {"C:\\DATA\\OUT", kHostChaseRegular, EACCES},      // nor a link out of the drive
      {"C:\\DATA\\A.VLA", kHostChaseFolder, ENOTDIR},    // a file is no folder
      {"C:\\DATA\\OUT", kHostChaseFolder, ENOTDIR},      // nor a link out of the drive
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    HostPath path;
    errno = 0;
    EXPECT_EQ(HostChase(row.path, row.flags, path), -1);
    EXPECT_EQ(errno, row.error) << std::strerror(errno);
    EXPECT_FALSE(path.file.valid());
    EXPECT_EQ(path.directory, nullptr);
  }
  HostPath out;
  ASSERT_EQ(HostChase("C:\\DATA\\OUT", kHostChaseFolder, out), -1);
  EXPECT_EQ(out.kind, HostObject::kLinkOutside) << "what the lookup found stays for the caller";
}

TEST_F(DosChase, AFileTakenByAnotherBetweenLookupAndOpenIsStale) {
  static fs::path file;
  static fs::path other;
  file = At("DATA/A.VLA");
  other = At("DATA/OTHER");
  WriteHostText(other, "other");
  HostSetResolvedHook(+[] { fs::rename(other, file); });
  HostPath path;
  errno = 0;
  const int result = HostChase("DATA\\A.VLA", kHostChaseRegular, path);
  HostSetResolvedHook(nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(errno, ESTALE);
  EXPECT_FALSE(path.file.valid());
}

TEST_F(DosChase, TheFileOpenedIsReadAndWrittenThroughItsDescriptor) {
  for (const char* name : {"DATA\\A.VLA", "DATA\\LINK.VLA"}) {
    SCOPED_TRACE(name);
    HostPath path;
    ASSERT_EQ(HostChase(name, kHostChaseRegular, path), 0);
    HostFd readable(HostReopen(path, O_RDONLY));
    ASSERT_TRUE(readable.valid()) << std::strerror(errno);
    char bytes[8] = {};
    EXPECT_EQ(read(readable.get(), bytes, sizeof bytes), 5);
    EXPECT_STREQ(bytes, "bytes");
    struct stat info = {};
    ASSERT_EQ(fstat(readable.get(), &info), 0);
    EXPECT_TRUE(Same(info, path.opened));
  }
  HostPath path;
  ASSERT_EQ(HostChase("DATA\\A.VLA", kHostChaseRegular, path), 0);
  HostFd writable(HostReopen(path, O_WRONLY));
  ASSERT_TRUE(writable.valid());
  EXPECT_EQ(write(writable.get(), "BY", 2), 2);
  EXPECT_EQ(ReadHostText(At("DATA/A.VLA")), "BYtes");
}

TEST_F(DosChase, AFolderIsTheHeldOneOfItsIdentity) {
  ASSERT_TRUE(HostSetCurrent("C:\\DATA\\SUB"));
  HostPath path;
  ASSERT_EQ(HostChase("..\\..\\DATA", kHostChaseFolder, path), 0);
  ASSERT_NE(path.directory, nullptr);
  const struct stat data = StatOf(At("DATA"));
  EXPECT_EQ(path.directory->device(), data.st_dev);
  EXPECT_EQ(path.directory->inode(), data.st_ino);
  EXPECT_EQ(HostHeldFolder(data.st_dev, data.st_ino), path.directory);
  HostPath root;
  ASSERT_EQ(HostChase("C:\\", kHostChaseFolder, root), 0);
  EXPECT_EQ(root.directory, root.folder);
}

// ---- What a search saw ----

TEST_F(DosChase, ASearchHandsItsStatOverOnce) {
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("DATA\\*.VLA", 0, &record), 0);
  ASSERT_STREQ(record.name, "A.VLA");
  const HostSeen* seen = HostTakeFound();
  ASSERT_NE(seen, nullptr);
  const struct stat data = StatOf(At("DATA"));
  EXPECT_EQ(seen->device, data.st_dev);
  EXPECT_EQ(seen->inode, data.st_ino);
  EXPECT_EQ(seen->name, "A.VLA");
  EXPECT_TRUE(Same(seen->info, StatOf(At("DATA/A.VLA"))));
  EXPECT_EQ(HostTakeFound(), nullptr) << "taken once";
}

TEST_F(DosChase, TheDeleteRightAfterTheSearchDecidesFromWhatTheSearchSaw) {
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("DATA\\A.VLA", 0, &record), 0);
  MakeReadOnly(At("DATA/A.VLA"));  // behind the layer, after the search looked
  EXPECT_EQ(DosDelete("DATA\\A.VLA"), 0);
  EXPECT_FALSE(fs::exists(At("DATA/A.VLA")));
}

TEST_F(DosChase, WhatTheSearchSawServesNoCallAfterTheNext) {
  const struct {
    const char* what;
    int16_t (*between)();
  } calls[] = {
      {"made read-only", [] { return DosSetAttributes("DATA\\A.VLA", kAttrReadOnly); }},
      {"created anew read-only",
       [] {
         const int16_t handle = DosCreate("DATA\\A.VLA", kAttrReadOnly);
         return handle >= 0 ? DosClose(handle) : handle;
       }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    fs::remove(At("DATA/A.VLA"));
    Write("DATA/A.VLA", "bytes");
    DosFindRecord record;
    ASSERT_EQ(DosFindFirst("DATA\\A.VLA", 0, &record), 0);
    ASSERT_EQ(c.between(), 0);
    // The delete looks for itself: the file is read-only now, whatever the search saw.
    EXPECT_EQ(DosDelete("DATA\\A.VLA"), -kDosAccessDenied);
    EXPECT_TRUE(fs::exists(At("DATA/A.VLA")));
    ASSERT_EQ(DosSetAttributes("DATA\\A.VLA", 0), 0);
  }
}

}  // namespace
}  // namespace dostest
