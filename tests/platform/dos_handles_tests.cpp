// The handle calls on real files: access codes and read-only files, create, counts, truncation,
// the handle table, and file dates in local time.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "support/scenario_setup.h"
#include "tests/platform/dos_temp_drive.h"

namespace dostest {
namespace {

using DosHandles = DosDriveTest;

// One handle carries the whole test, so each expected count depends on where the previous call
// left the file position.
TEST_F(DosHandles, WriteSeekAndReadReturnCounts) {
  const int16_t handle = DosCreate("DATA.BIN", kAttrArchive);
  ASSERT_GE(handle, 5);  // 0 to 4 are the standard handles
  std::vector<uint8_t> bytes(5000);
  // The cast keeps i * 7 modulo 256, so neighbouring bytes differ and a read from a slightly wrong
  // offset shows. Byte 4990, for example, is 34930 % 256 = 114.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(DosWrite(handle, 5000, bytes.data()), 5000);
  EXPECT_EQ(DosSeek(handle, 0), 0);
  std::vector<uint8_t> back(65535);
  EXPECT_EQ(DosRead(handle, 65535, back.data()), 5000);  // short at the end of the file
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
  // The position is now 5000, the end of the file: a read there returns a count of 0, not an
  // error.
  EXPECT_EQ(DosRead(handle, 10, back.data()), 0);
  EXPECT_EQ(DosSeek(handle, 4990), 4990);
  // From 4990 only 5000 - 4990 = 10 bytes are left, so 10 of the 100 asked for arrive.
  EXPECT_EQ(DosRead(handle, 100, back.data()), 10);
  EXPECT_EQ(back[0], bytes[4990]);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(fs::file_size(At("DATA.BIN")), 5000u);
}

TEST_F(DosHandles, ZeroByteWriteTruncatesAtThePosition) {
  Write("LOG.TXT", std::string(100, 'x'));
  const int16_t handle = DosOpen("LOG.TXT", kAccessReadWriteDenyNone);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosSeek(handle, 40), 40);
  // A count of 0 needs no buffer. The file ends at position 40, so the last 60 of its 100 bytes
  // go.
  EXPECT_EQ(DosWrite(handle, 0, nullptr), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadHostText(At("LOG.TXT")), std::string(40, 'x'));
}

TEST_F(DosHandles, CreateTruncatesTheFileItFinds) {
  // The mixed-case name makes the create find the file regardless of case. Its 12 bytes are longer
  // than the 3 written later, so a missing truncation would leave a tail.
  Write("Old.Txt", "old contents");
  const int16_t handle = DosCreate("OLD.TXT", kAttrArchive);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosWrite(handle, 3, "new"), 3);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadHostText(At("Old.Txt")), "new");
  EXPECT_FALSE(fs::exists(At("OLD.TXT")));  // no second file beside it
}

TEST_F(DosHandles, AccessCodesAndReadOnlyFiles) {
  // Read-only is the owner's write bit, checked by the platform itself: tests may run as root,
  // whom the kernel would let write.
  Write("RW.DAT", "rw");
  Write("RO.DAT", "ro");
  MakeReadOnly(At("RO.DAT"));
  const struct {
    const char* name;
    uint8_t access;
    int16_t error;  // 0 when the open succeeds
  } cases[] = {
      {"RO.DAT", 0x40, 0},
      {"RO.DAT", 0x00, 0},
      {"RO.DAT", 0x42, -kDosAccessDenied},
      {"RO.DAT", 0x41, -kDosAccessDenied},
      {"RO.DAT", 0x12, -kDosAccessDenied},
      {"RW.DAT", 0x42, 0},
      {"RW.DAT", 0x41, 0},
      {"RW.DAT", 0x92, 0},  // sharing and inheritance bits do not matter
      {"RW.DAT", 0x43, -kDosInvalidAccessCode},
      {"RW.DAT", 0x47, -kDosInvalidAccessCode},
  };
  // The RW.DAT cases share one file. The writes never make it shorter than its first two bytes, so
  // the expected read count of 2 holds in each case that reads.
  for (const auto& c : cases) {
    const int16_t handle = DosOpen(c.name, c.access);
    if (c.error != 0) {
      EXPECT_EQ(handle, c.error) << c.name << " " << int{c.access};
      continue;
    }
    ASSERT_GE(handle, 5) << c.name << " " << int{c.access};
    char buffer[4] = {};
    // The low three bits choose the access: 0 reads, 1 writes, 2 does both. 0x92 & 7 is 2, so both
    // work; 0x41 & 7 is 1, so the read is refused.
    const bool reads = (c.access & 7) != 1;
    const bool writes = (c.access & 7) != 0;
    EXPECT_EQ(DosRead(handle, 2, buffer), reads ? 2 : -kDosAccessDenied) << int{c.access};
    EXPECT_EQ(DosWrite(handle, 1, "z"), writes ? 1 : -kDosAccessDenied) << int{c.access};
    EXPECT_EQ(DosClose(handle), 0);
  }
  EXPECT_EQ(ReadHostText(At("RO.DAT")), "ro");
  // The refusal must come before any truncation, which is why the contents are compared again
  // afterwards.
  EXPECT_EQ(DosCreate("RO.DAT", kAttrArchive), -kDosAccessDenied);
  EXPECT_EQ(ReadHostText(At("RO.DAT")), "ro");
}

// The read-only attribute binds later opens, not the handle that the create itself returned.
TEST_F(DosHandles, CreateWithReadOnlyKeepsTheHandleWritable) {
  const int16_t handle = DosCreate("LOCKED.DAT", kAttrReadOnly | kAttrArchive);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(DosWrite(handle, 4, "data"), 4);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadHostText(At("LOCKED.DAT")), "data");
  EXPECT_EQ(fs::status(At("LOCKED.DAT")).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(DosOpen("LOCKED.DAT", kAccessReadWriteDenyNone), -kDosAccessDenied);
  EXPECT_EQ(DosCreate("DIR", kAttrDirectory), -kDosAccessDenied);
  Folder("SUB");
  EXPECT_EQ(DosCreate("SUB", kAttrArchive), -kDosAccessDenied);
  EXPECT_EQ(DosCreate("NODIR\\X.DAT", kAttrArchive), -kDosPathNotFound);
}

// A file that shares its data with another name gets a copy of its own at its first write; on
// a full drive there is no room for it, and the write takes nothing, as any write to a full disk
// does (not access denied, which would read as a file that may not be written). Both names keep
// their bytes.
TEST_F(DosHandles, AWriteThatFindsNoRoomForTheFilesOwnCopyTakesNothing) {
  TinyTmpfs tmpfs(256 * 1024);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  const fs::path d = tmpfs.folder();
  ASSERT_TRUE(HostMapDrive('D', d.c_str()));
  const std::string shared(64 * 1024, 's');
  WriteHostText(d / "KEEP.DAT", shared);
  fs::create_hard_link(d / "KEEP.DAT", d / "OLD.DAT");
  {
    std::ofstream fill(d / "FILL", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  const struct {
    const char* what;
    uint16_t count;
  } cases[] = {{"one byte", 1}, {"a block", 4096}, {"the most at once", 65535}};
  const std::vector<char> bytes(65535, 'n');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int16_t handle = DosOpen("D:\\OLD.DAT", kAccessReadWriteDenyNone);
    ASSERT_GE(handle, 5);
    EXPECT_EQ(DosWrite(handle, c.count, bytes.data()), 0) << "the drive is full";
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(fs::hard_link_count(d / "OLD.DAT"), 2u);
    EXPECT_EQ(ReadHostText(d / "KEEP.DAT"), shared);
  }
}

TEST_F(DosHandles, TwentyHandlesPerProcess) {
  Write("F.DAT", "f");
  std::vector<int16_t> open;
  // Handles 5 to 19 are the 15 left of 20 after the standard ones, handed out in rising order.
  for (int i = 0; i < 15; ++i) {
    open.push_back(DosOpen("F.DAT", kAccessReadDenyNone));
    EXPECT_EQ(open.back(), 5 + i);
  }
  EXPECT_EQ(DosOpen("F.DAT", kAccessReadDenyNone), -kDosTooManyOpenFiles);
  EXPECT_EQ(DosCreate("G.DAT", kAttrArchive), -kDosTooManyOpenFiles);
  EXPECT_EQ(DosClose(9), 0);
  // Taking 9 again also makes the list valid for the loop below, which closes each of the 15
  // handles once.
  EXPECT_EQ(DosOpen("F.DAT", kAccessReadDenyNone), 9);  // the lowest free handle again
  for (const int16_t handle : open) EXPECT_EQ(DosClose(handle), 0);
  char byte;
  // 5 and 19 were closed just above, 20 and -1 lie outside the table, and 3 and 4 are standard
  // numbers with nothing open behind them here.
  const int16_t unused[] = {3, 4, 5, 19, 20, -1};
  for (const int16_t handle : unused) {
    EXPECT_EQ(DosRead(handle, 1, &byte), -kDosInvalidHandle) << handle;
    EXPECT_EQ(DosClose(handle), -kDosInvalidHandle) << handle;
  }
}

// A zone with summer time, written as a rule so that it needs no time zone files.
class DosFileTimes : public DosDriveTest {
 protected:
  // TZ belongs to the whole process, so the old value is copied before setenv replaces it. hadTz_
  // keeps an unset TZ apart from an empty one.
  void SetUp() override {
    DosDriveTest::SetUp();
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
    // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
    // the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  // Puts TZ back as it was found, removing it if there was none; tzset makes the C library take up
  // the change.
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    DosDriveTest::TearDown();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

// timegm ignores TZ, so the expected times do not pass through the local-time conversion under
// test. struct tm counts years from 1900 and months from 0.
time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

TEST_F(DosFileTimes, PackedDatesAreLocalTime) {
  const struct {
    int year, month, day, hour, minute, second;
    int offsetHours;  // of the zone on that date
  } cases[] = {
      {1994, 6, 26, 20, 0, 0, 2},  // the release's timestamp, in summer time
      {1994, 1, 15, 8, 30, 10, 1},
      {1980, 1, 1, 0, 0, 0, 1},
      {2107, 12, 31, 23, 59, 58, 1},
  };
  const int16_t handle = DosCreate("STAMP.DAT", kAttrArchive);
  ASSERT_GE(handle, 5);
  for (const auto& c : cases) {
    // Seven bits hold the year from 1980, so 2107 is the last one. 1994-06-26 packs to 14 << 9 | 6
    // << 5 | 26 = 7386.
    const uint16_t date = static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
    // Seconds are stored in units of two, so the cases use even ones: 58 becomes 29 and comes back
    // whole.
    const uint16_t time = static_cast<uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
    EXPECT_EQ(DosSetFileDateTime(handle, date, time), 0);
    struct stat info = {};
    ASSERT_EQ(stat(At("STAMP.DAT").c_str(), &info), 0);
    // Local time minus the offset is UTC: 20:00 in June with offset 2 must be stored as 18:00. The
    // handle is still open, so the date has to reach the file before the close.
    EXPECT_EQ(info.st_mtime,
              Utc(c.year, c.month, c.day, c.hour, c.minute, c.second) - c.offsetHours * 3600)
        << c.year << "-" << c.month;
    uint16_t gotDate = 0;
    uint16_t gotTime = 0;
    EXPECT_EQ(DosGetFileDateTime(handle, &gotDate, &gotTime), 0);
    EXPECT_EQ(gotDate, date);
    EXPECT_EQ(gotTime, time);
  }
  EXPECT_EQ(DosClose(handle), 0);

  // Host times DOS cannot hold: odd seconds round down, years before 1980 become 1980-01-01.
  const struct {
    time_t host;
    uint16_t date, time;
  } hostCases[] = {
      {Utc(1994, 6, 26, 18, 0, 1), 14 << 9 | 6 << 5 | 26, 20 << 11},
      {Utc(1970, 1, 2, 0, 0, 0), 1 << 5 | 1, 0},
  };
  for (const auto& c : hostCases) {
    // The second element is the modification time, the one that the DOS date is read from.
    const struct timespec times[2] = {{c.host, 0}, {c.host, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, At("STAMP.DAT").c_str(), times, 0), 0);
    const int16_t h = DosOpen("STAMP.DAT", kAccessReadDenyNone);
    ASSERT_GE(h, 5);
    uint16_t date = 0;
    uint16_t time = 0;
    EXPECT_EQ(DosGetFileDateTime(h, &date, &time), 0);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    EXPECT_EQ(DosClose(h), 0);
  }
}

}  // namespace
}  // namespace dostest
