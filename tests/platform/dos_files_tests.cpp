// The file-system calls on real files: attributes through permissions and user.DOSATTRIB,
// delete, rename, make directory and free space.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fstream>

#include <climits>
#include <cstring>

#include "support/scenario_setup.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

using DosFiles = DosDriveTest;

TEST_F(DosFiles, AttributesRoundTripThroughDosAttrib) {
  if (!XattrsWork(Root())) GTEST_SKIP() << "no user extended attributes on " << Root();
  Write("F.DAT", "x");
  EXPECT_EQ(DosGetAttributes("F.DAT"), 0);
  EXPECT_EQ(DosSetAttributes("F.DAT", kAttrHidden | kAttrArchive), 0);
  EXPECT_EQ(DosAttrib(At("F.DAT")), std::string("0x22", 5));  // Samba's text, with its NUL
  EXPECT_EQ(DosGetAttributes("f.dat"), kAttrHidden | kAttrArchive);
  EXPECT_EQ(DosSetAttributes("F.DAT", kAttrReadOnly | kAttrSystem), 0);
  EXPECT_EQ(DosAttrib(At("F.DAT")), std::string("0x4", 4));
  EXPECT_EQ(DosGetAttributes("F.DAT"), kAttrReadOnly | kAttrSystem);
  EXPECT_EQ(DosSetAttributes("F.DAT", 0), 0);  // clears every bit
  EXPECT_EQ(DosAttrib(At("F.DAT")), "(none)");
  EXPECT_EQ(DosGetAttributes("F.DAT"), 0);

  // What other programs leave in the attribute.
  const struct {
    std::string value;
    int16_t attribute;
  } cases[] = {
      {std::string("0x22", 5), kAttrHidden | kAttrArchive},
      {"0x22", kAttrHidden | kAttrArchive},  // without the NUL
      {"0X6", kAttrHidden | kAttrSystem},
      {std::string("0x20\0\x03\x00\x04\xff", 9), kAttrArchive},  // Samba's binary record after it
      {"0x31", kAttrArchive},  // read-only comes from the permissions only
      {"0x10", 0},             // and directory from the file type
      {"hello", 0},
      {"0x", 0},
      {"0x2g", 0},
      {"22", 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(setxattr(At("F.DAT").c_str(), "user.DOSATTRIB", c.value.data(), c.value.size(), 0),
              0);
    EXPECT_EQ(DosGetAttributes("F.DAT"), c.attribute) << c.value;
  }
}

TEST_F(DosFiles, ReadOnlyIsTheOwnersWritePermission) {
  Write("F.DAT", "x");
  Folder("SUB");
  EXPECT_EQ(DosSetAttributes("F.DAT", kAttrReadOnly), 0);
  const fs::perms writes =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  EXPECT_EQ(fs::status(At("F.DAT")).permissions() & writes, fs::perms::none);
  EXPECT_EQ(DosGetAttributes("F.DAT") & kAttrReadOnly, kAttrReadOnly);
  EXPECT_EQ(DosSetAttributes("F.DAT", 0), 0);
  EXPECT_EQ(fs::status(At("F.DAT")).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  EXPECT_EQ(DosGetAttributes("F.DAT") & kAttrReadOnly, 0);
  fs::permissions(At("F.DAT"), fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(DosGetAttributes("F.DAT") & kAttrReadOnly, kAttrReadOnly);

  EXPECT_EQ(DosGetAttributes("SUB"), kAttrDirectory);
  EXPECT_EQ(DosSetAttributes("F.DAT", kAttrDirectory), -kDosAccessDenied);
  EXPECT_EQ(DosSetAttributes("F.DAT", kAttrVolume), -kDosAccessDenied);
  EXPECT_EQ(DosGetAttributes("NONE.DAT"), -kDosFileNotFound);
  // What a search never shows is not there: a pipe, or a link to one.
  ASSERT_EQ(mkfifo(At("PIPE").c_str(), 0644), 0);
  fs::create_symlink("PIPE", At("TOPIPE"));
  EXPECT_EQ(DosGetAttributes("PIPE"), -kDosFileNotFound);
  EXPECT_EQ(DosGetAttributes("TOPIPE"), -kDosFileNotFound);
  EXPECT_EQ(DosSetAttributes("NODIR\\F.DAT", 0), -kDosPathNotFound);
}

TEST_F(DosFiles, Delete) {
  Write("PLAIN.TXT", "x");
  Write("RO.TXT", "x");
  MakeReadOnly(At("RO.TXT"));
  Folder("SUB");
  const struct {
    const char* name;
    int16_t result;
    const char* host;  // what must (or, after a delete, must no longer) exist
  } cases[] = {
      {"MISSING.TXT", -kDosFileNotFound, nullptr}, {"NODIR\\X.TXT", -kDosPathNotFound, nullptr},
      {"RO.TXT", -kDosAccessDenied, "RO.TXT"},     {"SUB", -kDosAccessDenied, "SUB"},
      {"C:\\", -kDosPathNotFound, nullptr},        {"plain.txt", 0, "PLAIN.TXT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosDelete(c.name), c.result) << c.name;
    if (c.host != nullptr) {
      EXPECT_EQ(fs::exists(At(c.host)), c.result != 0) << c.name;
    }
  }
}

TEST_F(DosFiles, RenameWithinADrive) {
  TempFolder d;
  ASSERT_TRUE(HostMapDrive('D', d.path().c_str()));
  Folder("SUB");
  const struct {
    const char* from;
    const char* to;
    int16_t result;
    const char* after;  // the host name that holds the file afterwards
  } cases[] = {
      {"A.TXT", "B.TXT", 0, "B.TXT"},
      {"A.TXT", "SUB\\Moved.Txt", 0, "SUB/Moved.Txt"},
      {"A.TXT", "EXIST.TXT", -kDosAccessDenied, "A.TXT"},
      {"A.TXT", "exist.txt", -kDosAccessDenied, "A.TXT"},
      {"A.TXT", "D:\\A.TXT", -kDosNotSameDevice, "A.TXT"},
      {"A.TXT", "NODIR\\A.TXT", -kDosPathNotFound, "A.TXT"},
      {"A.TXT", "A/B", -kDosPathNotFound, "A.TXT"},
      {"MISSING", "X", -kDosFileNotFound, "EXIST.TXT"},
      {"A.TXT", "a.txt", 0, "a.txt"},  // only the spelling changes
  };
  for (const auto& c : cases) {
    for (const char* name : {"A.TXT", "a.txt", "B.TXT", "SUB/Moved.Txt"}) fs::remove(At(name));
    Write("A.TXT", "a");
    Write("EXIST.TXT", "e");
    EXPECT_EQ(DosRename(c.from, c.to), c.result) << c.from << " -> " << c.to;
    EXPECT_TRUE(fs::exists(At(c.after))) << c.from << " -> " << c.to;
    EXPECT_EQ(ReadHostText(At("EXIST.TXT")), "e");
  }
  EXPECT_FALSE(fs::exists(At("A.TXT")));  // the last case renamed it in place
}

// Another file system mounted inside a drive's folder: the host cannot rename onto it, and the
// refusal reads as it does between two drives (not same device), with the file where it was.
// Renames that stay on either side still work.
TEST_F(DosFiles, RenameAcrossAMountInsideTheDriveIsNotSameDevice) {
  TinyTmpfs tmpfs(256 * 1024);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  const fs::path e = fs::path(tmpfs.folder()).parent_path();
  ASSERT_TRUE(HostMapDrive('E', e.c_str()));
  const std::string mount = fs::path(tmpfs.folder()).filename().string();
  const std::string dosMount = "E:\\" + mount;
  const struct {
    const char* from;  // host names below E:'s folder, the mount spelt M
    const char* to;
    int16_t result;
  } cases[] = {
      {"A.TXT", "M/A.TXT", -kDosNotSameDevice},
      {"M/A.TXT", "A.TXT", -kDosNotSameDevice},
      {"SUB", "M/SUB", -kDosNotSameDevice},
      {"A.TXT", "B.TXT", 0},
      {"M/A.TXT", "M/B.TXT", 0},
  };
  const auto host = [&](const std::string& name) {
    return name.rfind("M/", 0) == 0 ? fs::path(tmpfs.folder()) / name.substr(2) : e / name;
  };
  const auto dos = [&](const std::string& name) {
    return name.rfind("M/", 0) == 0 ? dosMount + "\\" + name.substr(2) : "E:\\" + name;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    fs::remove_all(host(c.from));
    fs::remove_all(host(c.to));
    if (std::string(c.from).find("SUB") != std::string::npos) {
      fs::create_directories(host(c.from));
      WriteHostText(host(c.from) / "IN.TXT", "in");
    } else {
      WriteHostText(host(c.from), "a");
    }
    EXPECT_EQ(DosRename(dos(c.from).c_str(), dos(c.to).c_str()), c.result);
    EXPECT_EQ(fs::exists(host(c.from)), c.result != 0);
    EXPECT_EQ(fs::exists(host(c.to)), c.result == 0);
    fs::remove_all(host(c.from));
    fs::remove_all(host(c.to));
  }
}

TEST_F(DosFiles, RenameOntoAnotherNameOfTheSameFileIsRefused) {
  Write("A.TXT", "a");
  fs::create_hard_link(At("A.TXT"), At("B.TXT"));
  EXPECT_EQ(DosRename("A.TXT", "B.TXT"), -kDosAccessDenied);
  EXPECT_EQ(DosRename("A.TXT", "b.txt"), -kDosAccessDenied);
  EXPECT_EQ(fs::hard_link_count(At("A.TXT")), 2u);
  EXPECT_TRUE(fs::exists(At("B.TXT")));
}

TEST_F(DosFiles, AReadOnlyFileSharingItsDataGoesFromAFullDrive) {
  // Clearing its read-only would copy the data, so that the other name stays read-only; a full
  // drive has no room for that, yet the name can still be removed, which needs no copy.
  TinyTmpfs tmpfs(256 * 1024);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  const fs::path d = tmpfs.folder();
  ASSERT_TRUE(HostMapDrive('D', d.c_str()));
  fs::create_directories(d / "DATA");
  WriteHostText(d / "KEEP.VLA", std::string(64 * 1024, 'k'));
  fs::create_hard_link(d / "KEEP.VLA", d / "DATA" / "OLD.VLA");
  MakeReadOnly(d / "KEEP.VLA");
  {
    std::ofstream fill(d / "FILL", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  const int16_t probe = DosCreate("D:\\NEW.DAT", kAttrArchive);
  ASSERT_GE(probe, 5);
  EXPECT_EQ(DosWrite(probe, 4096, std::string(4096, 'n').data()), 0) << "the drive is full";
  EXPECT_EQ(DosClose(probe), 0);
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("D:\\DATA\\*.VL?", kAttrReadOnly | kAttrArchive, &record), 0);
  EXPECT_EQ(record.attribute & kAttrReadOnly, kAttrReadOnly);
  EXPECT_EQ(DosSetAttributes("D:\\DATA\\OLD.VLA", 0), 0);
  EXPECT_EQ(DosGetAttributes("D:\\DATA\\OLD.VLA"), 0);
  EXPECT_EQ(DosDelete("D:\\DATA\\OLD.VLA"), 0);
  EXPECT_FALSE(fs::exists(d / "DATA" / "OLD.VLA"));
  EXPECT_EQ(ReadHostText(d / "KEEP.VLA"), std::string(64 * 1024, 'k'));
  EXPECT_EQ(fs::status(d / "KEEP.VLA").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(DosFiles, RenameKeepsALinkInItsFolder) {
  // SUB\UP leads to the drive's root; moved to the root it would lead out of the drive.
  Folder("SUB");
  fs::create_directory_symlink("..", At("SUB/UP"));
  Write("SUB/F.TXT", "f");
  fs::create_symlink("F.TXT", At("SUB/F.LNK"));
  EXPECT_EQ(DosRename("SUB\\UP", "UPPER"), -kDosAccessDenied);
  EXPECT_TRUE(fs::is_symlink(At("SUB/UP")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("UPPER"))));
  EXPECT_EQ(DosRename("SUB\\F.LNK", "SUB\\G.LNK"), 0);  // a new name in the same folder
  EXPECT_TRUE(fs::is_symlink(At("SUB/G.LNK")));
}

TEST_F(DosFiles, MakeDirOneLevel) {
  Write("FILE.TXT", "x");
  EXPECT_EQ(DosMakeDir("NewDir"), 0);
  EXPECT_TRUE(fs::is_directory(At("NewDir")));  // written as given
  const struct {
    const char* name;
    int16_t result;
  } cases[] = {
      {"NEWDIR", -kDosAccessDenied},          {"FILE.TXT", -kDosAccessDenied},
      {"NOPARENT\\CHILD", -kDosPathNotFound}, {"C:\\", -kDosPathNotFound},
      {"BAD|NAME", -kDosPathNotFound},        {"NEWDIR\\INNER", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DosMakeDir(c.name), c.result) << c.name;
  EXPECT_TRUE(fs::is_directory(At("NewDir/INNER")));
}

TEST_F(DosFiles, FreeSpaceOfTheDriveFolderCapped) {
  struct statvfs info = {};
  ASSERT_EQ(statvfs(Root().c_str(), &info), 0);
  const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
  const int32_t free = DosFreeSpace(3);  // C:
  if (bytes > static_cast<unsigned long long>(INT32_MAX) + (1ull << 20)) {
    EXPECT_EQ(free, INT32_MAX);  // all that function 36h can report
  } else {
    // Other programs write to the same disk meanwhile: allow them a megabyte.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(bytes), 1 << 20);
  }
  EXPECT_EQ(DosFreeSpace(0), free);  // the current drive
  EXPECT_EQ(DosFreeSpace(4), -1);    // D: is not mapped
  EXPECT_EQ(DosFreeSpace(27), -1);
}

}  // namespace
}  // namespace dostest
