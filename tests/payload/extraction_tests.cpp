// Extraction of a release built by the real velomar-release, into a temporary folder mapped as
// drive C:, through the real DOS services.
#include "payload/extraction.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "payload/release_layout.h"
#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "platform/video.h"
#include "screen/screen_primitives.h"
#include "support/release_fixture.h"
#include "support/screen_cells.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

class Extraction : public testing::Test {
 protected:
  // Builds a release of these sizes in C:\REL, lets patch change its bytes, then opens it and
  // reads its header as start-up does, and makes C:\INSTALL current.
  void Prepare(const std::vector<int32_t>& sizes,
               void (*patch)(std::vector<uint8_t>& release) = nullptr) {
    sizes_ = sizes;
    const std::string release = BuildTestRelease(drive_.Path("REL"), sizes);
    ASSERT_FALSE(release.empty());
    if (patch != nullptr) {
      std::vector<uint8_t> bytes = ReadHostFile(release);
      patch(bytes);
      std::ofstream(release, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    drive_.MakeDir("INSTALL");
    Installer.ReleaseHandle = HandleOpenForReading("C:\\REL\\VL2208SL.EXE");
    ASSERT_GE(Installer.ReleaseHandle, 0);
    ASSERT_EQ(HandleRead(Installer.ReleaseHandle, kHeaderAreaLength, HeaderBlock() + 1),
              kHeaderAreaLength);
    UnscrambleTrailer();
    Installer.TotalLength = TrailerTotalLength();
    Installer.BytesToExtract = Installer.TotalLength - EntryOffset(1);
    ASSERT_TRUE(HostSetCurrent("C:\\INSTALL"));
    for (int column = 0; column < kScreenColumns; ++column) SetAttr(kGaugeRow, column, kUnpainted);
  }

  void TearDown() override {
    if (Installer.ReleaseHandle >= 0) (void)HandleClose(Installer.ReleaseHandle);
    Installer.ReleaseHandle = -1;
  }

  // The filled cells of the gauge, or -1 when the painted cells of its row are not a run from its
  // first cell.
  static int GaugeCells() {
    int cells = 0;
    while (cells < kGaugeCells && AttrAt(kGaugeRow, kGaugeColumn + cells) == MapAttr(AttrField))
      ++cells;
    for (int column = 0; column < kScreenColumns; ++column) {
      const bool inRun = column >= kGaugeColumn && column < kGaugeColumn + cells;
      if (!inRun && AttrAt(kGaugeRow, column) != kUnpainted) return -1;
    }
    return cells;
  }

  std::string Installed(int entry) const {
    return drive_.Path("INSTALL/") + BuiltInFileName(entry);
  }
  std::vector<uint8_t> Product(int entry) const { return ProductBytes(entry, sizes_[entry - 1]); }

  // Came out whole, dated 1994-06-26 20:00:00 local time, with the archive attribute.
  void ExpectInstalled(int entry) const {
    SCOPED_TRACE(BuiltInFileName(entry));
    EXPECT_TRUE(ReadHostFile(Installed(entry)) == Product(entry)) << "contents differ";
    struct stat status;
    ASSERT_EQ(stat(Installed(entry).c_str(), &status), 0);
    struct tm local;
    localtime_r(&status.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 1994);
    EXPECT_EQ(local.tm_mon + 1, 6);
    EXPECT_EQ(local.tm_mday, 26);
    EXPECT_EQ(local.tm_hour, 20);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_EQ(local.tm_sec, 0);
    const int16_t attributes = DosGetAttributes(BuiltInFileName(entry));
    ASSERT_GE(attributes, 0);
    EXPECT_NE(attributes & kAttrArchive, 0);
  }

  static constexpr uint8_t kUnpainted = 0x01;
  TempDrive drive_;
  std::vector<int32_t> sizes_;
};

TEST_F(Extraction, Release2208AllEntries) {
  Prepare(Release2208Sizes());
  EXPECT_EQ(ExtractAll(), 0u);
  for (int entry = 1; entry <= kEntryCount; ++entry) ExpectInstalled(entry);
  EXPECT_EQ(Installer.BytesToExtract, 0);
  EXPECT_EQ(GaugeCells(), 57);
}

// The gauge after each entry of release 2208: 1 cell after the first, 57 after the last. Entry 5
// (1,003,878 bytes) takes 62 passes, the last of 4,454 bytes: the buffer then holds that last
// chunk, followed by the rest of the pass before it.
TEST_F(Extraction, Release2208GaugeAndPasses) {
  Prepare(Release2208Sizes());
  ASSERT_EQ(MapAttr(AttrField) == kUnpainted, false);
  int64_t done = kHeaderAreaLength;
  int previous = 0;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    EXPECT_TRUE(ExtractEntry(entry)) << entry;
    done += sizes_[entry - 1];
    const int expected = static_cast<int>(done * 57 / kRelease2208Length);
    EXPECT_EQ(GaugeCells(), expected) << "after entry " << entry;
    EXPECT_GE(expected, previous);
    previous = expected;
    if (entry == 1) {
      EXPECT_EQ(GaugeCells(), 1);
    }
    if (entry == 5) {
      const std::vector<uint8_t> product = Product(5);
      const uint8_t* buffer = TransferBuffer();
      ASSERT_EQ(product.size(), 61u * 16384 + 4454);
      EXPECT_EQ(std::memcmp(buffer, &product[61 * 16384], 4454), 0) << "last pass";
      EXPECT_EQ(std::memcmp(buffer + 4454, &product[60 * 16384 + 4454], 16384 - 4454), 0)
          << "the pass before";
    }
  }
  EXPECT_EQ(GaugeCells(), 57);
}

// Past 37,675,151 bytes the gauge's product no longer fits in 32 bits; it still fills exactly.
TEST_F(Extraction, GaugeOfALargeRelease) {
  std::vector<int32_t> sizes(kEntryCount, 1000);
  sizes[18] = 40000000;
  Prepare(sizes);
  ASSERT_GT(Installer.TotalLength, 37675151);
  EXPECT_EQ(ExtractAll(), 0u);
  ExpectInstalled(19);
  EXPECT_EQ(Installer.BytesToExtract, 0);
  EXPECT_EQ(GaugeCells(), 57);
}

// Sizes 0, 16,384 and 16,385: an empty file that is still stamped, one pass and two passes.
TEST_F(Extraction, EmptyOnePassTwoPasses) {
  std::vector<int32_t> sizes(kEntryCount, 10);
  sizes[0] = 0;
  sizes[1] = 16384;
  sizes[2] = 16385;
  Prepare(sizes);
  const uint8_t* buffer = TransferBuffer();

  ASSERT_TRUE(ExtractEntry(1));
  ExpectInstalled(1);
  const int gaugeAfterEmpty = GaugeCells();
  EXPECT_EQ(gaugeAfterEmpty,
            static_cast<int>(int64_t{kHeaderAreaLength} * 57 / Installer.TotalLength));

  ASSERT_TRUE(ExtractEntry(2));
  ExpectInstalled(2);
  EXPECT_EQ(std::memcmp(buffer, Product(2).data(), 16384), 0) << "one pass of 16,384";

  ASSERT_TRUE(ExtractEntry(3));
  ExpectInstalled(3);
  const std::vector<uint8_t> product = Product(3);
  EXPECT_EQ(buffer[0], product[16384]) << "second pass of 1 byte";
  EXPECT_EQ(std::memcmp(buffer + 1, &product[1], 16383), 0) << "first pass of 16,384";
}

TEST_F(Extraction, ExistingFileTruncatedAndOverwritten) {
  std::vector<int32_t> sizes(kEntryCount, 300);
  Prepare(sizes);
  drive_.Write("INSTALL/VL01.158", std::string(100000, 'x'));
  drive_.Write("INSTALL/VL.EXE", "");
  EXPECT_EQ(ExtractAll(), 0u);
  ExpectInstalled(1);
  ExpectInstalled(3);
}

// A trailer whose last entry points past the end of the file: a shorter file, reported. The
// trailer's names are not used.
TEST_F(Extraction, EntryPastTheEndReported) {
  std::vector<int32_t> sizes(kEntryCount, 1000);
  Prepare(sizes, [](std::vector<uint8_t>& release) {
    // Stored as it is: the launcher leaves zero fill under every trailer key.
    release[kSizeField + 4 * 19 + 1] += 0x10;  // 1,000 + 4,096
    std::memcpy(&release[kNameField + 1], "OTHER.NAM", 6);
  });
  EXPECT_EQ(EntrySize(20), 5096);
  EXPECT_EQ(ExtractAll(), EntrySet{1} << 19);
  for (int entry = 1; entry <= kEntryCount; ++entry) ExpectInstalled(entry);
  EXPECT_EQ(Installer.BytesToExtract, 0);
  EXPECT_EQ(GaugeCells(), 57);
}

// An entry whose offset cannot be sought to (a negative one) reads nothing: its file comes out
// empty and it is reported. Reading on from where entry 2 ended would have filled it with the
// bytes of entry 3, as if whole. The entry after it seeks anew.
TEST_F(Extraction, EntryThatCannotBeSoughtToReadsNothingAndIsReported) {
  std::vector<int32_t> sizes(kEntryCount, 3000);
  Prepare(sizes, [](std::vector<uint8_t>& release) {
    // Stored as it is, under the zero fill of the trailer keys: -256.
    const uint8_t negative[4] = {0x00, 0xFF, 0xFF, 0xFF};
    std::memcpy(&release[kOffsetField + 4 * 4], negative, 4);  // entry 5
  });
  ASSERT_EQ(EntryOffset(5), -256);
  const int64_t before = Installer.BytesToExtract;
  ASSERT_TRUE(ExtractEntry(2));
  EXPECT_FALSE(ExtractEntry(5));
  EXPECT_TRUE(ReadHostFile(Installed(5)).empty());
  ASSERT_TRUE(ExtractEntry(6));
  ExpectInstalled(6);
  EXPECT_EQ(Installer.BytesToExtract, before - 2 * 3000) << "nothing of entry 5 was written";
}

// Entries that overlap write more than the file holds. Counted in 32 bits, what is left to
// write would run below -2 GiB after about 2 GiB too many; it starts just above that here, as
// after that much, so that these entries cross it. The gauge stays full and inside its cells.
TEST_F(Extraction, OverlappingEntriesPastTwoGibibytesKeepTheGaugeFull) {
  Prepare(std::vector<int32_t>(kEntryCount, 1000), [](std::vector<uint8_t>& release) {
    // Every entry is the whole stored part (stored as it is, under zero keys).
    const uint8_t whole[4] = {0x20, 0x4E, 0, 0};  // 20,000: 1,000 x 20
    for (int entry = 1; entry <= kEntryCount; ++entry) {
      std::memcpy(&release[kSizeField + 4 * (entry - 1)], whole, 4);
      std::memcpy(&release[kOffsetField + 4 * (entry - 1)], &release[kOffsetField], 4);
    }
  });
  ASSERT_EQ(EntrySize(20), 20000);
  ASSERT_EQ(EntryOffset(20), EntryOffset(1));
  const int64_t start = int64_t{INT32_MIN} + 100;
  Installer.BytesToExtract = start;
  EXPECT_EQ(ExtractAll(), 0u);
  EXPECT_EQ(Installer.BytesToExtract, start - int64_t{kEntryCount} * 20000);
  EXPECT_EQ(GaugeCells(), 57);
}

// A read-only file of the same name is left as it was; the rest comes out. Nothing of that entry
// is written, so its bytes stay in BytesToExtract and the gauge stops short.
TEST_F(Extraction, ReadOnlyFileReportedAndKept) {
  std::vector<int32_t> sizes(kEntryCount, 2000);
  Prepare(sizes);
  drive_.Write("INSTALL/VL02.158", "old");
  const std::string path = Installed(4);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);

  EXPECT_EQ(ExtractAll(), EntrySet{1} << 3);
  EXPECT_EQ(drive_.Read("INSTALL/VL02.158"), "old");
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1000000000);
  EXPECT_EQ(status.st_mode & 0222, 0u);
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (entry != 4) ExpectInstalled(entry);
  EXPECT_EQ(Installer.BytesToExtract, 2000);
  EXPECT_LT(GaugeCells(), 57);
}

// The program comes out under its pending name and takes its place after the other files, over
// whatever a create would have replaced: an ordinary VL.EXE, or a pending one that a run cut
// short left. What a create could not replace stays, and the entry is reported; either way
// nothing pending is left.
TEST_F(Extraction, TheProgramTakesItsPlaceWhereACreateWould) {
  struct Case {
    const char* name;
    void (*before)(const TempDrive& drive);
    bool replaced;
  };
  const Case cases[] = {
      {"none there", [](const TempDrive&) {}, true},
      {"an old one", [](const TempDrive& d) { d.Write("INSTALL/VL.EXE", "old program"); }, true},
      {"a pending one of a run cut short",
       [](const TempDrive& d) { d.Write("INSTALL/VL.$$$", std::string(70000, '\0')); }, true},
      {"a read-only one",
       [](const TempDrive& d) {
         d.Write("INSTALL/VL.EXE", "old program");
         ASSERT_EQ(DosSetAttributes("VL.EXE", kAttrReadOnly), 0);
       },
       false},
      {"a hidden one",
       [](const TempDrive& d) {
         d.Write("INSTALL/VL.EXE", "old program");
         ASSERT_EQ(DosSetAttributes("VL.EXE", kAttrHidden), 0);
       },
       false},
      {"a directory of that name", [](const TempDrive& d) { d.MakeDir("INSTALL/VL.EXE"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(HostSetCurrent("C:\\"));
    fs::remove_all(drive_.Path("INSTALL"));
    std::vector<int32_t> sizes(kEntryCount, 3000);
    Prepare(sizes);
    c.before(drive_);

    const EntrySet failed = ExtractAll();

    EXPECT_FALSE(drive_.Exists("INSTALL/VL.$$$"));
    for (int entry = 2; entry <= kEntryCount; ++entry) ExpectInstalled(entry);
    if (c.replaced) {
      EXPECT_EQ(failed, 0u);
      ExpectInstalled(1);
    } else {
      EXPECT_EQ(failed, 1u);
      EXPECT_FALSE(fs::is_regular_file(Installed(1)) && ReadHostFile(Installed(1)) == Product(1));
    }
    TearDown();
  }
}

// A disk that fills up: every entry that did not fit is reported and leaves no file behind, so
// that no cut-off program stays looking whole; what fits after it still comes out whole.
TEST_F(Extraction, FullDiskReported) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  Prepare(Release2208Sizes());
  const std::string full = drive_.Path("FULL");
  fs::create_directories(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=512k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() {
      if (umount(at.c_str()) != 0) umount2(at.c_str(), MNT_DETACH);
    }
  } unmount{full};
  ASSERT_TRUE(HostSetCurrent("C:\\FULL"));

  const EntrySet failed = ExtractAll();
  EXPECT_NE(failed, 0u);
  EXPECT_EQ(failed & 1u, 0u) << "VL.EXE fits";
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    SCOPED_TRACE(BuiltInFileName(entry));
    const std::vector<uint8_t> product = Product(entry);
    const std::vector<uint8_t> got = ReadHostFile(full + "/" + BuiltInFileName(entry));
    if ((failed & (EntrySet{1} << (entry - 1))) == 0) {
      EXPECT_TRUE(got == product);
    } else {
      EXPECT_FALSE(fs::exists(full + "/" + BuiltInFileName(entry))) << got.size() << " bytes left";
    }
  }
  EXPECT_GT(Installer.BytesToExtract, 0);
}

}  // namespace
