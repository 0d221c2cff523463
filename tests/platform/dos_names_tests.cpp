// DOS names as MS-DOS makes them on the host: longer names cut to 8.3 when made, opened and
// entered; device names that are never host files or folders; names DOS refuses.
#include <algorithm>
#include <vector>

#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

using DosNames = DosDriveTest;

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosNames, LongerNamesAreCutTo83Everywhere) {
  EXPECT_EQ(DosMakeDir("C:\\VERYLONGNAME"), 0);
  EXPECT_TRUE(fs::is_directory(At("VERYLONG")));
  EXPECT_EQ(DosMakeDir("C:\\VERYLONGNAME"), -kDosAccessDenied);  // it is there already
  EXPECT_EQ(DosChangeDir("VERYLONGNAME"), 0);
  char dir[64];
  EXPECT_EQ(DosCurrentDir(0, dir), 0);
  EXPECT_STREQ(dir, "VERYLONG");
  const int16_t made = DosCreate("README.TEXTFILE", kAttrArchive);
  ASSERT_GE(made, 5);
  EXPECT_EQ(DosWrite(made, 2, "hi"), 2);
  EXPECT_EQ(DosClose(made), 0);
  EXPECT_EQ(ReadHostText(At("VERYLONG/README.TEX")), "hi");
  const int16_t opened = DosOpen("C:\\VERYLONGNAME\\README.TEXT", kAccessReadDenyNone);
  EXPECT_GE(opened, 5);
  EXPECT_EQ(DosClose(opened), 0);
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("C:\\*.*", kAttrDirectory, &record), 0);
  EXPECT_STREQ(record.name, "VERYLONG");  // the installer's own search sees what it made
  EXPECT_EQ(FolderNames(Root()), (std::vector<std::string>{"VERYLONG"}));
}

TEST_F(DosNames, DeviceNamesAreNeverMadeOnTheHost) {
  for (const char* device : {"NUL", "nul.txt", "CON", "AUX.DAT", "PRN", "COM1", "COM4.X", "LPT1",
                             "LPT3", "CLOCK$", "C:\\SUB\\NUL"}) {
    SCOPED_TRACE(device);
    Folder("SUB");
    const int16_t handle = DosCreate(device, kAttrArchive);
    ASSERT_GE(handle, 5);
    EXPECT_EQ(DosWrite(handle, 5, "bytes"), 5);  // taken, and written nowhere
    char byte = 0;
    EXPECT_EQ(DosClose(handle), 0);
    const int16_t reader = DosOpen(device, kAccessReadDenyNone);
    ASSERT_GE(reader, 5);
    EXPECT_EQ(DosRead(reader, 1, &byte), 0);
    EXPECT_EQ(DosClose(reader), 0);
    EXPECT_EQ(DosMakeDir(device), -kDosAccessDenied);
    EXPECT_EQ(DosDelete(device), -kDosAccessDenied);
  }
  EXPECT_EQ(DosCreate("C:\\NUL\\X.TXT", kAttrArchive), -kDosPathNotFound);
  EXPECT_EQ(DosChangeDir("CON"), -kDosPathNotFound);
  // A host file of such a name is not shown either: DOS would see the device.
  Write("nul.dat", "x");
  DosFindRecord record;
  EXPECT_EQ(DosFindFirst("*.DAT", 0, &record), -kDosNoMoreFiles);
  EXPECT_EQ(FolderNames(Root()), (std::vector<std::string>{"SUB", "nul.dat"}));
  EXPECT_EQ(FolderNames(At("SUB")), std::vector<std::string>{});
}

TEST_F(DosNames, OneHostFileStandsForADosName) {
  // Host names that fold to one DOS name are one file to DOS: a create leaves one host file of
  // the name, a delete none, in the folder and in folders whose names fold to its own. Folders
  // are never removed for a file's name.
  Write("vl.exe", "old lower");
  Write("VL.EXE", "old upper");
  Write("Vl.Exe", "old mixed");
  Write("KEEP.TXT", "kept");
  const int16_t handle = DosCreate("VL.EXE", kAttrArchive);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosWrite(handle, 3, "new"), 3);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(FolderNames(Root()), (std::vector<std::string>{"KEEP.TXT", "VL.EXE"}));
  EXPECT_EQ(ReadHostText(At("VL.EXE")), "new");

  Write("DATA/A.VLA", "upper");
  Write("DATA/a.vla", "lower");
  Write("DATA/B.VLA", "other");
  Write("data/a.vla", "lower folder");
  Write("data/B.VLA", "twin in the other folder");
  Write("Data/A.Vla", "mixed folder");
  Folder("Data/a.VLA");
  EXPECT_EQ(DosDelete("DATA\\A.VLA"), 0);
  EXPECT_EQ(FolderNames(At("DATA")), std::vector<std::string>{"B.VLA"});
  EXPECT_EQ(FolderNames(At("data")), std::vector<std::string>{"B.VLA"});
  EXPECT_EQ(FolderNames(At("Data")), std::vector<std::string>{"a.VLA"});
  // No file of the name is left; the folder of that name in the twin stays, and is what DOS
  // sees there.
  EXPECT_EQ(DosGetAttributes("DATA\\A.VLA"), kAttrDirectory);

  const int16_t again = DosCreate("DATA\\B.VLA", kAttrArchive);
  ASSERT_GE(again, 5);
  EXPECT_EQ(DosClose(again), 0);
  EXPECT_EQ(FolderNames(At("DATA")), std::vector<std::string>{"B.VLA"});
  EXPECT_EQ(FolderNames(At("data")), std::vector<std::string>{});
}

TEST_F(DosNames, TheDeleteOfWhatASearchFoundTakesEveryTwinWhateverWentMeanwhile) {
  // The search lists B.VLA; then another process removes host names before the delete of what
  // the search delivered. Whatever is left of the DOS name goes, and the delete says whether
  // there was any.
  const struct {
    const char* what;
    std::vector<std::string> removed;  // by the other process, after the search listed them
    int16_t result;
  } cases[] = {
      {"nothing", {}, 0},
      {"the name the search delivered", {"B.VLA"}, 0},
      {"its twin", {"b.vla"}, 0},
      {"both", {"B.VLA", "b.vla"}, -kDosFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("DATA/B.VLA", "upper");
    Write("DATA/b.vla", "lower");
    Write("DATA/KEEP.TXT", "kept");
    DosFindRecord record;
    ASSERT_EQ(DosFindFirst("DATA\\*.VL?", 0, &record), 0);
    EXPECT_STREQ(record.name, "B.VLA");
    for (const std::string& name : c.removed) fs::remove(At("DATA/" + name));
    EXPECT_EQ(DosDelete("DATA\\B.VLA"), c.result);
    EXPECT_EQ(FolderNames(At("DATA")), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(DosFindNext(&record), -kDosNoMoreFiles);
  }
}

TEST_F(DosNames, FoldersWhoseNamesFoldAlikeAreOneFolder) {
  // DATA and Data are one folder to DOS: a search of either lists what both hold, each name once
  // (from the first folder in byte order that has it), every name found opens, and the upgrade's
  // search-and-delete leaves none of them in either.
  Write("DATA/A.VLA", "a upper");
  Write("Data/A.VLA", "a twin");
  Write("Data/ONLY.VLA", "only in the twin");
  Write("Data/sub/deep.vla", "below the twin");
  Write("DATA/KEEP.TXT", "kept");
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } searches[] = {
      {"DATA\\*.VL?", {"A.VLA", "ONLY.VLA"}},
      {"data\\*.*", {"A.VLA", "KEEP.TXT", "ONLY.VLA"}},
      {"DATA\\SUB\\*.VLA", {"DEEP.VLA"}},
  };
  for (const auto& c : searches) {
    std::vector<std::string> shown;
    DosFindRecord record;
    for (int16_t found = DosFindFirst(c.pattern, 0, &record); found == 0;
         found = DosFindNext(&record)) {
      shown.push_back(record.name);
    }
    EXPECT_EQ(shown, c.names) << c.pattern;
  }
  const struct {
    const char* name;
    const char* bytes;
  } opened[] = {
      {"DATA\\A.VLA", "a upper"},
      {"DATA\\ONLY.VLA", "only in the twin"},
      {"DATA\\SUB\\DEEP.VLA", "below the twin"},
  };
  for (const auto& c : opened) {
    const int16_t handle = DosOpen(c.name, kAccessReadDenyNone);
    ASSERT_GE(handle, 5) << c.name;
    char bytes[32] = {};
    EXPECT_GT(DosRead(handle, sizeof bytes - 1, bytes), 0);
    EXPECT_STREQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(DosClose(handle), 0);
  }
  DosFindRecord record;
  for (int16_t found = DosFindFirst("DATA\\*.VL?", 0, &record); found == 0;
       found = DosFindNext(&record)) {
    EXPECT_EQ(DosDelete(("DATA\\" + std::string(record.name)).c_str()), 0) << record.name;
  }
  EXPECT_EQ(FolderNames(At("DATA")), std::vector<std::string>{"KEEP.TXT"});
  EXPECT_EQ(FolderNames(At("Data")), std::vector<std::string>{"sub"});
  // A new name goes into the folder the path names first.
  const int16_t made = DosCreate("DATA\\NEW.VLA", kAttrArchive);
  ASSERT_GE(made, 5);
  EXPECT_EQ(DosClose(made), 0);
  EXPECT_TRUE(fs::exists(At("DATA/NEW.VLA")));
}

TEST_F(DosNames, WhatACreateMakesASearchFindsAndWhatASearchShowsOpens) {
  // A host name longer than 8.3 is no DOS name: a create of VERYLONGNAME.TXT makes VERYLONG.TXT,
  // which a search shows, and leaves the host's verylongname.txt alone. A host folder of a
  // longer name is still entered by that name (the start directory may lie in one).
  Write("verylongname.txt", "the host's");
  Write("Short.Txt", "short");
  const int16_t handle = DosCreate("VERYLONGNAME.TXT", kAttrArchive);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosWrite(handle, 3, "dos"), 3);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadHostText(At("verylongname.txt")), "the host's");
  EXPECT_EQ(ReadHostText(At("VERYLONG.TXT")), "dos");
  DosFindRecord record;
  int16_t found = DosFindFirst("*.TXT", 0, &record);
  std::vector<std::string> shown;
  for (; found == 0; found = DosFindNext(&record)) {
    shown.push_back(record.name);
    const int16_t opened = DosOpen(record.name, kAccessReadDenyNone);
    EXPECT_GE(opened, 5) << record.name;
    char byte = 0;
    EXPECT_EQ(DosRead(opened, 1, &byte), 1);
    EXPECT_EQ(byte, record.name[0] == 'S' ? 's' : 'd') << record.name;
    EXPECT_EQ(DosClose(opened), 0);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"SHORT.TXT", "VERYLONG.TXT"}));
  // The program's own path comes from the host with its names as they are: an existing file
  // opens in that exact spelling, while a create of it still makes (here: overwrites) the 8.3 form.
  const int16_t own = DosOpen("verylongname.txt", kAccessReadDenyNone);
  ASSERT_GE(own, 5);
  char first = 0;
  EXPECT_EQ(DosRead(own, 1, &first), 1);
  EXPECT_EQ(first, 't');
  EXPECT_EQ(DosClose(own), 0);
  const int16_t remade = DosCreate("verylongname.txt", kAttrArchive);
  ASSERT_GE(remade, 5);
  EXPECT_EQ(DosClose(remade), 0);
  EXPECT_EQ(ReadHostText(At("verylongname.txt")), "the host's");
  EXPECT_EQ(ReadHostText(At("VERYLONG.TXT")), "");
  Folder("LongFolderName");
  EXPECT_EQ(DosChangeDir("LONGFOLDERNAME"), 0);
  EXPECT_EQ(DosMakeDir("\\LONGFOLDERNAME2"), 0);
  EXPECT_TRUE(fs::is_directory(At("LONGFOLD")));
}

TEST_F(DosNames, NamesDosRefuses) {
  const char* const names[] = {"A.B.C", "A..B", ".PROFILE", "A B", "A+B", "A*B"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DosCreate(name, kAttrArchive), -kDosPathNotFound);
    EXPECT_EQ(DosMakeDir(name), -kDosPathNotFound);
  }
  EXPECT_EQ(FolderNames(Root()), std::vector<std::string>{});
  const struct {
    const char* name;
    bool dos;
    const char* cut;
  } table[] = {
      {"VERYLONGNAME", true, "VERYLONG"},
      {"README.TEXT", true, "README.TEX"},
      {"ABC.", true, "ABC"},
      {"A.B", true, "A.B"},
      {"A.B.C", false, nullptr},
      {".X", false, nullptr},
  };
  for (const auto& row : table) {
    EXPECT_EQ(HostIsDosName(row.name), row.dos) << row.name;
    if (row.dos) {
      EXPECT_EQ(HostShortForm(row.name), row.cut) << row.name;
    }
  }
}

}  // namespace
}  // namespace dostest
