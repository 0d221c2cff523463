// Directory search on real folders: wildcards on 8.3 names, search attributes, the fixed order,
// and deleting entries while a search runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/files/find_snapshots.h"
#include "platform/host/files/host_folders.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

// Every name a search delivers, in order; "error N" when find first fails.
std::vector<std::string> Found(const char* pattern, uint8_t attributes) {
  std::vector<std::string> names;
  DosFindRecord record;
  int16_t result = DosFindFirst(pattern, attributes, &record);
  if (result < 0) return {"error " + std::to_string(-result)};
  while (result == 0 && names.size() < 100) {
    names.emplace_back(record.name);
    result = DosFindNext(&record);
  }
  EXPECT_EQ(result, -kDosNoMoreFiles) << pattern;
  return names;
}

using Names = std::vector<std::string>;

class DosFind : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    for (const char* name :
         {"VL.EXE", "VL01.158", "vl01a.158", "VL02.1X", "README", "Readme.txt", "VLA.EXE", "X.Y"})
      Write(name, "x");
    // Names that do not fit 8.3 are not seen.
    for (const char* name : {"longfilename.txt", "a.b.c", "with blank.txt", "NAME.LONG", ".hidden",
                             "A+B.TXT", "trail."})
      Write(name, "x");
    Folder("DATA");
    Write("DATA/OLD.VLA", "x");
    Write("DATA/KEEP.TXT", "x");
  }
};

TEST_F(DosFind, WildcardsMatchEightDotThreeNames) {
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.*",
       {"README", "README.TXT", "VL.EXE", "VL01.158", "VL01A.158", "VL02.1X", "VLA.EXE", "X.Y"}},
      {"*", {"README"}},  // no extension given: only names without one
      {"*.", {"README"}},
      {"VL01*.1*", {"VL01.158", "VL01A.158"}},
      {"VL?.EXE", {"VL.EXE", "VLA.EXE"}},  // "?" also matches nothing at the end
      {"V?.EXE", {"VL.EXE"}},
      {"VL0?.1??", {"VL01.158", "VL02.1X"}},
      {"README.*", {"README", "README.TXT"}},
      {"*.TXT", {"README.TXT"}},
      {"vl.exe", {"VL.EXE"}},
      {"VL*XYZ.EXE", {"VL.EXE", "VLA.EXE"}},  // what follows "*" in the name part does not count
      {"README.TXTLONG", {"README.TXT"}},     // cut to 8.3, as MS-DOS does
      {"*.VL?", {"error 18"}},                // no match: no more files
      {"DATA\\*.VL?", {"OLD.VLA"}},
      {"C:\\DATA\\*.*", {"KEEP.TXT", "OLD.VLA"}},
      {"NODIR\\*.*", {"error 3"}},
      {"README\\*.*", {"error 3"}},
      {"Q:\\*.*", {"error 3"}},
      {"A<B.*", {"error 3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.pattern, 0), c.names) << c.pattern;
}

TEST_F(DosFind, RecordDescribesTheEntry) {
  Write("SIZED.DAT", std::string(1234, 's'));
  const struct timespec times[2] = {{0, UTIME_OMIT},
                                    {HostUnpackDateTime(14 << 9 | 6 << 5 | 26, 20 << 11), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("SIZED.DAT").c_str(), times, 0), 0);
  MakeReadOnly(At("SIZED.DAT"));
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("sized.dat", kAttrArchive, &record), 0);
  EXPECT_STREQ(record.name, "SIZED.DAT");
  EXPECT_EQ(record.size, 1234);
  EXPECT_EQ(record.attribute & kAttrReadOnly, kAttrReadOnly);  // read-only never excludes
  EXPECT_EQ(record.date, 14 << 9 | 6 << 5 | 26);
  EXPECT_EQ(record.time, 20 << 11);
  ASSERT_EQ(DosFindFirst("DATA", kAttrDirectory, &record), 0);
  EXPECT_EQ(record.attribute, kAttrDirectory);
  EXPECT_EQ(record.size, 0);
}

TEST_F(DosFind, NamesDifferingInCaseShowOnce) {
  Write("dup.txt", "lower");
  Write("DUP.TXT", "upper!");
  Write("Dup.Txt", "mixed!!");
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("DUP.*", 0, &record), 0);
  EXPECT_STREQ(record.name, "DUP.TXT");
  EXPECT_EQ(record.size, 6);  // the one that opening DUP.TXT reaches
  EXPECT_EQ(DosFindNext(&record), -kDosNoMoreFiles);
}

TEST_F(DosFind, SearchAttributesSelectSpecialEntries) {
  if (!XattrsWork(Root())) GTEST_SKIP() << "no user extended attributes on " << Root();
  const struct {
    const char* name;
    const char* dosattrib;  // nullptr: none
  } files[] = {
      {"NORMAL.DAT", nullptr}, {"RO.DAT", nullptr}, {"ARCH.DAT", "0x20"},
      {"HID.DAT", "0x2"},      {"SYS.DAT", "0x4"},  {"HS.DAT", "0x26"},
  };
  for (const auto& f : files) {
    Write(std::string("S/") + f.name, "x");
    if (f.dosattrib != nullptr) {
      ASSERT_EQ(setxattr(At(std::string("S/") + f.name).c_str(), "user.DOSATTRIB", f.dosattrib,
                         std::strlen(f.dosattrib) + 1, 0),
                0);
    }
  }
  MakeReadOnly(At("S/RO.DAT"));
  Folder("S/SUBDIR");
  Folder("S/HIDDIR");
  ASSERT_EQ(setxattr(At("S/HIDDIR").c_str(), "user.DOSATTRIB", "0x12", 5, 0), 0);
  // Links are seen when they stay inside the drive.
  TempFolder outside;
  WriteHostText(outside.Path("secret"), "s");
  fs::create_symlink("NORMAL.DAT", At("S/INLINK.DAT"));
  fs::create_symlink(outside.Path("secret"), At("S/OUTLINK.DAT"));
  fs::create_symlink(outside.path(), At("S/OUTDIR"));

  const Names ordinary = {"ARCH.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT"};
  const struct {
    uint8_t attributes;
    Names names;
  } cases[] = {
      {0x00, ordinary},
      {kAttrReadOnly | kAttrArchive, ordinary},  // these bits never exclude a file
      {kAttrHidden, {"ARCH.DAT", "HID.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT"}},
      {kAttrSystem, {"ARCH.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT", "SYS.DAT"}},
      {kAttrHidden | kAttrSystem,
       {"ARCH.DAT", "HID.DAT", "HS.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT", "SYS.DAT"}},
      {kAttrDirectory, {"ARCH.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT", "SUBDIR"}},
      {kAttrDirectory | kAttrHidden,
       {"ARCH.DAT", "HID.DAT", "HIDDIR", "INLINK.DAT", "NORMAL.DAT", "RO.DAT", "SUBDIR"}},
      {kAttrVolume, {"error 18"}},  // a label search; the host has no labels
      {0x3F,
       {"ARCH.DAT", "HID.DAT", "HIDDIR", "HS.DAT", "INLINK.DAT", "NORMAL.DAT", "RO.DAT", "SUBDIR",
        "SYS.DAT"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Found("S\\*.*", c.attributes), c.names) << int{c.attributes};
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("S\\HS.DAT", 0x06, &record), 0);
  EXPECT_EQ(record.attribute, kAttrHidden | kAttrSystem | kAttrArchive);
}

TEST_F(DosFind, DeletingTheEntryJustFoundDoesNotDisturbTheSearch) {
  Folder("T");
  Names expected;
  for (int i = 9; i >= 1; --i) {
    const std::string name = "T/F" + std::to_string(i) + ".TMP";
    Write(name, "x");
    expected.insert(expected.begin(), "F" + std::to_string(i) + ".TMP");
  }
  MakeReadOnly(At("T/F5.TMP"));
  Write("T/KEEP.DAT", "x");
  // The way obsolete files are removed: clear read-only, delete, find the next.
  Names deleted;
  DosFindRecord record;
  for (int16_t r = DosFindFirst("T\\F*.TMP", kAttrReadOnly | kAttrArchive, &record);
       r == 0 && deleted.size() < 20; r = DosFindNext(&record)) {
    const std::string name = std::string("T\\") + record.name;
    if ((record.attribute & kAttrReadOnly) != 0) {
      EXPECT_EQ(DosSetAttributes(name.c_str(), 0), 0);
    }
    EXPECT_EQ(DosDelete(name.c_str()), 0) << name;
    deleted.push_back(record.name);
  }
  EXPECT_EQ(deleted, expected);
  EXPECT_EQ(Found("T\\*.*", 0x16), Names{"KEEP.DAT"});
  // A search whose directory went away just ends.
  ASSERT_EQ(DosFindFirst("T\\*.*", 0, &record), 0);
  fs::remove_all(At("T"));
  EXPECT_EQ(DosFindNext(&record), -kDosNoMoreFiles);
  DosFindRecord blank;
  EXPECT_EQ(DosFindNext(&blank), -kDosNoMoreFiles);
}

TEST_F(DosFind, SizesAsTheDirectoryEntryHoldsThem) {
  // Sparse files: the sizes cost no disk. 32 bits of size are all an entry has; a file larger
  // than that has no entry DOS could show.
  Folder("BIG");
  const struct {
    const char* name;
    off_t size;
    const char* found;  // nullptr: not delivered
    uint32_t shown;
  } cases[] = {
      {"BIG/A2G.DAT", (off_t{1} << 31) + 4096, "A2G.DAT", 0x80001000u},
      {"BIG/B4G.DAT", (off_t{1} << 32) + 1, nullptr, 0},
      {"BIG/C.DAT", 7, "C.DAT", 7},
  };
  for (const auto& c : cases) {
    Write(c.name);
    ASSERT_EQ(truncate(At(c.name).c_str(), c.size), 0) << c.name;
  }
  DosFindRecord record;
  int16_t result = DosFindFirst("BIG\\*.DAT", 0, &record);
  for (const auto& c : cases) {
    if (c.found == nullptr) continue;
    ASSERT_EQ(result, 0) << c.found;
    EXPECT_STREQ(record.name, c.found);
    EXPECT_EQ(static_cast<uint32_t>(record.size), c.shown) << c.found;
    result = DosFindNext(&record);
  }
  EXPECT_EQ(result, -kDosNoMoreFiles);
}

TEST_F(DosFind, ASearchListsItsFolderOnceAndSkipsWhatWentAway) {
  Folder("S");
  for (const char* name : {"A.DAT", "B.DAT", "C.DAT", "D.DAT"}) Write(std::string("S/") + name);
  DosFindRecord record;
  ASSERT_EQ(DosFindFirst("S\\*.DAT", 0, &record), 0);
  EXPECT_STREQ(record.name, "A.DAT");
  fs::remove(At("S/B.DAT"));  // gone before it was delivered
  Write("S/BB.DAT");          // made after the listing: not part of this search
  ASSERT_EQ(DosFindNext(&record), 0);
  EXPECT_STREQ(record.name, "C.DAT");
  ASSERT_EQ(DosFindNext(&record), 0);
  EXPECT_STREQ(record.name, "D.DAT");
  EXPECT_EQ(DosFindNext(&record), -kDosNoMoreFiles);
  EXPECT_EQ(DosFindNext(&record), -kDosNoMoreFiles);  // an ended search stays ended
}

TEST_F(DosFind, AFolderOfMoreNamesThanASearchHoldsIsSearchedAndEmptiedWhole) {
  // Lower-case host names, more than a search's listing holds and than a folder's index holds
  // whole, some with a twin in upper case, among names the pattern does not match. The search
  // delivers every shown name once, in order, across its listings, while each is deleted as the
  // upgrade deletes; twins go with their name, and what did not match stays.
  Folder("l");
  const size_t count = kSnapshotNames + 3;
  // The name whose spellings would be the last a listing holds and the first it does not has
  // a twin too.
  size_t spellings = 0;
  for (size_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "l/f%05zu.vl%c", i, static_cast<char>('a' + i % 26));
    Write(name);
    ++spellings;
    if (i % 1000 == 7 || spellings == kSnapshotNames) {
      ++spellings;
      std::snprintf(name, sizeof name, "l/F%05zu.VL%c", i, static_cast<char>('A' + i % 26));
      Write(name);
    }
    std::snprintf(name, sizeof name, "l/o%05zu.dat", i);
    if (i <= kIndexedNames) Write(name);  // the folder stays too large to index whole
  }
  // A name of the folder, too large to index whole, is found in its host spelling: created
  // anew, it stays the one file of that DOS name.
  const int16_t handle = DosCreate("L\\O00001.DAT", kAttrArchive);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_TRUE(fs::exists(At("l/o00001.dat")));
  EXPECT_FALSE(fs::exists(At("l/O00001.DAT")));

  DosFindRecord record;
  std::string last;
  size_t delivered = 0;
  for (int16_t result = DosFindFirst("L\\*.VL?", kAttrReadOnly | kAttrArchive, &record);
       result == 0; result = DosFindNext(&record)) {
    EXPECT_LT(last, record.name) << "after " << delivered;
    last = record.name;
    ++delivered;
    ASSERT_EQ(DosDelete(("L\\" + last).c_str()), 0) << last;
  }
  EXPECT_EQ(delivered, count);
  size_t left = 0;
  for (const auto& entry : fs::directory_iterator(At("l"))) {
    EXPECT_EQ(entry.path().extension(), ".dat") << entry.path();
    ++left;
  }
  EXPECT_EQ(left, kIndexedNames + 1);
}

TEST_F(DosFind, ManyOpenSearchesForgetTheOldestFirst) {
  Folder("S");
  for (const char* name : {"A.DAT", "B.DAT"}) Write(std::string("S/") + name);
  std::vector<DosFindRecord> searches(kFindSnapshotSlots + 1);
  for (DosFindRecord& search : searches) ASSERT_EQ(DosFindFirst("S\\*.DAT", 0, &search), 0);
  EXPECT_EQ(DosFindNext(&searches[0]), -kDosNoMoreFiles);  // its slot went to the last search
  for (size_t i = 1; i < searches.size(); ++i) {
    ASSERT_EQ(DosFindNext(&searches[i]), 0) << i;
    EXPECT_STREQ(searches[i].name, "B.DAT");
  }
}

}  // namespace
}  // namespace dostest
