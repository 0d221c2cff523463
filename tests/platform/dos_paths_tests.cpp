// DOS paths over a host folder: case-insensitive names, "." and "..", the drive's bounds,
// symbolic links, and the current directory of each drive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

class DosPaths : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    Write("Sub/file.txt", "f");
    Write("README.TXT", "upper");
    Write("readme.txt", "lower");
    Write("Mixed.Ext");
    Write("Sub2/x.dat");
    WriteHostText(outside_.Path("secret"), "secret");
    fs::create_symlink(outside_.path(), At("Sub/out"));
    fs::create_symlink(outside_.Path("secret"), At("Sub/outfile"));
    fs::create_symlink("../Sub2", At("Sub/in"));
    fs::create_symlink("nowhere", At("Sub/dangle"));
  }
  TempFolder outside_;
};

TEST_F(DosPaths, ResolvesInsideTheDrive) {
  const struct {
    const char* dos;
    const char* host;  // below the drive's folder; nullptr when the path is refused
  } cases[] = {
      {"C:\\SUB\\FILE.TXT", "Sub/file.txt"},
      {"c:\\sub\\File.TXT", "Sub/file.txt"},
      {"\\README.TXT", "README.TXT"},  // exact match first...
      {"readme.txt", "readme.txt"},    // ...in either case
      {"ReadMe.Txt", "README.TXT"},    // else the first match in sorted order
      {"MIXED.EXT", "Mixed.Ext"},
      {"NEW.TXT", "NEW.TXT"},  // a new name is kept as given
      {"Sub\\New.Txt", "Sub/New.Txt"},
      {"..\\..\\README.TXT", "README.TXT"},  // ".." stops at the drive's root
      {"C:\\SUB\\..\\..\\..\\SUB\\FILE.TXT", "Sub/file.txt"},
      {"C:\\SUB\\\\.\\FILE.TXT", "Sub/file.txt"},
      {"C:\\SUB\\IN\\X.DAT", "Sub2/x.dat"},  // through a link that stays inside
      {"SUB/FILE.TXT", nullptr},             // "/" is no separator, and no name character
      {"..\\..\\etc\\passwd", nullptr},
      {"A B", nullptr},
      {"A<B", nullptr},
      {"A|B.TXT", nullptr},
      {"A\"B", nullptr},
      {"A*.TXT", nullptr},
      {"A?", nullptr},
      {"A+B", nullptr},
      {"...", nullptr},
      {"C:\\NODIR\\X", nullptr},
      {"C:\\README.TXT\\X", nullptr},
      {"Q:\\X", nullptr},                 // not mapped
      {"C:\\SUB\\OUT\\SECRET", nullptr},  // links that lead out or nowhere
      {"C:\\SUB\\OUTFILE", nullptr},
      {"C:\\SUB\\DANGLE", nullptr},
  };
  for (const auto& c : cases) {
    std::string host;
    const bool resolved = HostPathOf(c.dos, host);
    if (c.host == nullptr) {
      EXPECT_FALSE(resolved) << c.dos << " gave " << host;
    } else {
      EXPECT_TRUE(resolved) << c.dos;
      EXPECT_EQ(host, (Root() / c.host).string()) << c.dos;
    }
  }
}

TEST_F(DosPaths, NamesTheHostChangesBehindTheLayerAreSeen) {
  // Lower-case host names are looked up through the folder's index; what the host adds, renames
  // and removes after the index was made is seen all the same.
  Write("data/a.vla", "a");
  EXPECT_EQ(DosGetAttributes("DATA\\A.VLA"), 0);
  fs::rename(At("data/a.vla"), At("data/A.vla"));
  Write("data/new.dat", "n");
  EXPECT_EQ(DosGetAttributes("DATA\\NEW.DAT"), 0);
  std::string host;
  ASSERT_TRUE(HostPathOf("DATA\\A.VLA", host));
  EXPECT_EQ(host, At("data/A.vla").string());
  fs::remove(At("data/A.vla"));
  EXPECT_EQ(DosGetAttributes("DATA\\A.VLA"), -kDosFileNotFound);
  EXPECT_EQ(DosDelete("data\\new.dat"), 0);
  EXPECT_EQ(DosGetAttributes("DATA\\NEW.DAT"), -kDosFileNotFound);
  EXPECT_TRUE(fs::is_empty(At("data")));
}

TEST_F(DosPaths, AFolderTheLayerMadeSeesWhatTheHostAddsToItLater) {
  // The layer knows a folder it made to be empty, and its own creates keep that knowledge; a
  // name the host adds afterwards (a later change, here one that sets the folder's time) is
  // found all the same, and creating its DOS name leaves one file, not a twin beside it.
  ASSERT_EQ(DosMakeDir("NEW"), 0);
  const int16_t made = DosCreate("NEW\\A.TXT", kAttrArchive);
  ASSERT_GE(made, 5);
  EXPECT_EQ(DosClose(made), 0);
  Write("NEW/b.txt", "host");
  const struct timespec later[2] = {{0, UTIME_OMIT}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, At("NEW").c_str(), later, 0), 0);
  EXPECT_EQ(DosGetAttributes("NEW\\B.TXT") & ~kAttrArchive, 0);
  const int16_t again = DosCreate("NEW\\B.TXT", kAttrArchive);
  ASSERT_GE(again, 5);
  EXPECT_EQ(DosClose(again), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(At("NEW")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt"}));
  EXPECT_EQ(fs::file_size(At("NEW/b.txt")), 0u);  // created anew: truncated
}

TEST_F(DosPaths, OpenReportsDosErrors) {
  const struct {
    const char* dos;
    int16_t error;
  } cases[] = {
      {"NOFILE.TXT", -kDosFileNotFound},
      {"NODIR\\X.TXT", -kDosPathNotFound},
      {"SUB/FILE.TXT", -kDosPathNotFound},
      {"Q:\\X", -kDosPathNotFound},
      {"SUB", -kDosAccessDenied},
      {"SUB\\OUTFILE", -kDosAccessDenied},
      {"SUB\\OUT\\SECRET", -kDosAccessDenied},
      {"C:\\", -kDosPathNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(DosOpen(c.dos, kAccessReadDenyNone), c.error) << c.dos;
  const int16_t handle = DosOpen("sub\\file.txt", kAccessReadDenyNone);
  ASSERT_GE(handle, 5);
  char byte = 0;
  EXPECT_EQ(DosRead(handle, 1, &byte), 1);
  EXPECT_EQ(byte, 'f');
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(DosPaths, EachDriveKeepsItsCurrentDirectory) {
  TempFolder d;
  ASSERT_TRUE(HostMapDrive('d', d.path().c_str()));
  fs::create_directories(d.Path("Work/Deep"));
  char dir[64] = "?";

  EXPECT_EQ(DosChangeDir("sub"), 0);
  EXPECT_EQ(DosCurrentDir(0, dir), 0);
  EXPECT_STREQ(dir, "SUB");  // upper case, without drive and leading backslash
  std::string host;
  ASSERT_TRUE(HostPathOf("FILE.TXT", host));
  EXPECT_EQ(host, At("Sub/file.txt").string());

  // With a drive letter the directory of that drive changes, not the current drive.
  EXPECT_EQ(DosChangeDir("D:\\WORK\\DEEP"), 0);
  EXPECT_EQ(DosCurrentDrive(), 2);
  EXPECT_EQ(DosCurrentDir(4, dir), 0);
  EXPECT_STREQ(dir, "WORK\\DEEP");
  ASSERT_TRUE(HostPathOf("D:..\\X.TXT", host));
  EXPECT_EQ(host, d.Path("Work/X.TXT"));
  EXPECT_EQ(DosCurrentDir(0, dir), 0);
  EXPECT_STREQ(dir, "SUB");

  DosSelectDrive(3);
  EXPECT_EQ(DosCurrentDrive(), 3);
  ASSERT_TRUE(HostPathOf("Y", host));
  EXPECT_EQ(host, d.Path("Work/Deep/Y"));
  DosSelectDrive(5);  // F: is not mapped: nothing changes
  EXPECT_EQ(DosCurrentDrive(), 3);

  EXPECT_EQ(DosChangeDir("\\"), 0);
  EXPECT_EQ(DosCurrentDir(0, dir), 0);
  EXPECT_STREQ(dir, "");
  dir[0] = 'W';  // as after an earlier answer
  EXPECT_EQ(DosCurrentDir(6, dir), -kDosInvalidDrive);
  EXPECT_STREQ(dir, "") << "an error leaves the buffer empty";
}

TEST_F(DosPaths, ChangeDirRefusesWhatIsNoDirectory) {
  const std::string deep(60, 'D');
  Folder("Sub/" + deep);
  const struct {
    const char* dos;
    int16_t result;
  } cases[] = {
      {"NODIR", -kDosPathNotFound},
      {"README.TXT", -kDosPathNotFound},
      {"", -kDosPathNotFound},
      {"SUB\\OUT", -kDosAccessDenied},
      {"Q:\\", -kDosPathNotFound},
      {"SUB\\IN", 0},
      {"C:\\..\\..", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DosChangeDir(c.dos), c.result) << c.dos;
  // The current directory must fit the 64 bytes of function 47h.
  EXPECT_EQ(DosChangeDir(("\\SUB\\" + deep).c_str()), -kDosPathNotFound);
  char dir[64];
  EXPECT_EQ(DosCurrentDir(0, dir), 0);
  EXPECT_STREQ(dir, "");
}

TEST_F(DosPaths, HostPathsShowOnTheirDrive) {
  TempFolder d;
  ASSERT_TRUE(HostMapDrive('D', d.path().c_str()));
  ASSERT_TRUE(HostMapDrive('E', d.Path(".").c_str()));
  fs::create_directories(d.Path("In"));
  std::string dos;
  EXPECT_EQ(HostDosPathOf((Root() / "Sub" / "file.txt").string(), dos), 0);
  EXPECT_EQ(dos, "C:\\Sub\\file.txt");
  EXPECT_EQ(HostDosPathOf(d.Path("In"), dos), 0);
  EXPECT_EQ(dos, "D:\\In");  // the lowest letter of equal folders
  EXPECT_EQ(HostDosPathOf(d.path(), dos), 0);
  EXPECT_EQ(dos, "D:\\");
  EXPECT_EQ(HostDosPathOf("/nowhere/else", dos), -kDosInvalidDrive);
  EXPECT_EQ(HostDosPathOf((Root() / "with blank").string(), dos), -kDosPathNotFound);
  ASSERT_TRUE(HostMapDrive('F', d.Path("In").c_str()));
  EXPECT_EQ(HostDosPathOf(d.Path("In/X"), dos), 0);
  EXPECT_EQ(dos, "F:\\X");  // the folder that holds it most closely
}

}  // namespace
}  // namespace dostest
