// The integrity test on real files in a temporary folder mapped as drive C:, with the screen in
// memory and scripted keys.
#include "integrity/integrity_test.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_machine/host_programs.h"
#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "integrity_reference.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "support/program_exit.h"
#include "support/release_fixture.h"
#include "support/screen_cells.h"
#include "support/temp_drive.h"
#include "support/test_front_end.h"

namespace {

namespace ref = integrity_reference;

const char kArchive[] = "VL2208SL.ZIP";
const char kArchiveDos[] = "C:\\REL\\VL2208SL.ZIP";
constexpr uint16_t kKeyEscWord = 0x011B;  // Esc as the BIOS buffer holds it
constexpr uint8_t kClearAttr = 0x0F;      // what the title banner leaves for clear screen

// ---- A model of the screen, built here from the layouts, not from the code under test ----

uint8_t TextAttr(bool mono) {
  return mono ? 7 : 3;
}
uint8_t BrightAttr(bool mono) {
  return mono ? 15 : 14;
}

ScreenModel StandardModel(bool mono, const std::string& hint) {
  return StandardScreenModel(kClearAttr, TextAttr(mono), "SOFTWARE INSTALLATION", hint);
}

ScreenModel TestScreenModel(bool mono, int filledCells) {
  ScreenModel m = StandardModel(mono, "\x01INTEGRITY TEST: \x01Please wait!");
  const uint8_t t = TextAttr(mono);
  Put(m, 5, 5, "The release is now being tested for modifications.  Velomar should", t);
  Put(m, 6, 5, "always be distributed in its original form.  This test was designed", t);
  Put(m, 7, 5, "to discourage modifications or additions to VL2208SL.ZIP.", t);
  PutProgressGauge(m, "INTEGRITY TEST", t, BrightAttr(mono));
  for (int i = 0; i < filledCells; ++i) m[15][12 + i].a = 112;
  return m;
}

ScreenModel FailureModel(bool mono) {
  ScreenModel m = StandardModel(mono,
                                "\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01"
                                "ESC\x01-Cancel");
  const uint8_t t = TextAttr(mono), b = BrightAttr(mono);
  Put(m, 5, 5, "WARNING!", b);
  Put(m, 7, 5, "The release has FAILED the integrity test.  This means that it has", t);
  Put(m, 8, 5, "been modified by someone and is not the original release that left", t);
  Put(m, 9, 5, "the author's system.  This could indicate any number of things,", t);
  Put(m, 10, 5, "including the possibility that a VIRUS has been introduced to this", t);
  Put(m, 11, 5, "copy.", t);
  Put(m, 7, 21, "FAILED", b);
  Put(m, 10, 38, "VIRUS", b);
  const std::string question = "Do you wish to continue with the installation anyway?";
  PutBox(m, 16, 10, 1, static_cast<int>(question.size()) + 2, t);
  Put(m, 17, 12, question, b);
  return m;
}

::testing::AssertionResult ScreenIs(const ScreenModel& expected) {
  return SameScreen(expected, Snapshot());
}

// A screen record without its first line (number, reason, cursor).
std::string RecordBody(const std::string& record) {
  return record.substr(record.find('\n') + 1);
}

// The screen records kept at the waits for keys, one string each.
std::vector<std::string> SplitRecords(const std::string& records) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = records.find("screen ", at)) != std::string::npos) {
    size_t next = records.find("\nscreen ", at);
    next = next == std::string::npos ? records.size() : next + 1;
    out.push_back(records.substr(at, next - at));
    at = next;
  }
  return out;
}

// The record the model would give, made by putting it into the cells; the cells are restored.
std::string ModelRecordBody(const ScreenModel& m) {
  const ScreenModel saved = Snapshot();
  ShowModel(m);
  const std::string body = RecordBody(HostScreenRecord());
  ShowModel(saved);
  return body;
}

// ---- Fixture: drive C: with the archive in C:\REL ----

class IntegrityTestOnDrive : public ::testing::Test {
 protected:
  // drive_, made before SetUp, has reset everything (TempDrive).
  void SetUp() override {
    Crt.textAttr = kClearAttr;
    drive_.MakeDir("REL");
    Installer.ReleaseDir = "C:\\REL";
  }
  std::string ArchivePath() const { return drive_.Path("REL/VL2208SL.ZIP"); }
  void PutArchive(const std::vector<uint8_t>& bytes) { WriteHostFile(ArchivePath(), bytes); }
  bool Matches(int32_t size) { return ArchiveMatchesRecord(kArchiveDos, size); }
  // Filled cells of the gauge's tick row.
  static int GaugeFilled() {
    int n = 0;
    while (n < 57 && AttrAt(15, 12 + n) == 112) ++n;
    return n;
  }

  TempDrive drive_{'C'};
};

// ---- The computation and verdict ----

TEST_F(IntegrityTestOnDrive, VerdictOverTheCheckedLength) {
  const struct {
    const char* what;
    size_t size;          // of the archive file, also the size the search reports
    int64_t checked;      // the length the record's values are computed over
    int64_t lengthField;  // what positions 6-10 hold
    bool pass;
    int gauge;  // filled cells afterwards
  } cases[] = {
      {"one block and one byte", 16385 + 70, 16385, 16387, true, 57},
      {"two full blocks, no empty read after them", 32768 + 70, 32768, 32770, true, 57},
      {"several blocks and a short one", 100000, 99000, 99002, true, 57},
      {"exactly size - 8,192", 100000, 100000 - 8192, 100000 - 8192 + 2, true, 57},
      {"one below size - 8,192: the whole archive is checked", 100000, 100000 - 8193,
       100000 - 8193 + 2, false, 57},
      {"above size: the whole archive is checked", 100000, 99000, 100001 + 2, false, 57},
      {"a field of 0: nothing read, the seeds compared", 5000, 0, 2, true, 0},
      {"a field below 2: nothing read, the seeds compared", 5000, -2, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> archive = ref::ArchiveWithRecord(c.size, c.checked);
    // The field names what the case says; the values stay those over c.checked bytes.
    char field[8];
    std::snprintf(field, sizeof field, "%05X", static_cast<unsigned>(c.lengthField));
    std::copy(field, field + 5, archive.begin() + static_cast<std::ptrdiff_t>(c.size - 65));
    PutArchive(archive);
    ShowIntegrityTestScreen();
    EXPECT_EQ(Matches(static_cast<int32_t>(c.size)), c.pass);
    EXPECT_EQ(GaugeFilled(), c.gauge);
  }
}

TEST_F(IntegrityTestOnDrive, LowerCaseDigitsPass) {
  std::vector<uint8_t> archive = ref::ArchiveWithRecord(40000, 39000);
  bool changed = false;
  for (size_t i = 40000 - 65; i < 40000 - 44; ++i)
    if (archive[i] >= 'A' && archive[i] <= 'F') archive[i] += 'a' - 'A', changed = true;
  ASSERT_TRUE(changed) << "the record has no letter digits to lower";
  PutArchive(archive);
  EXPECT_TRUE(Matches(40000));
}

// The record's first 5 bytes, its last 41 and the 3 bytes after it are not compared; any other
// byte of the record is.
TEST_F(IntegrityTestOnDrive, OnlyTheRecordFieldsCount) {
  const struct {
    size_t fromEnd;
    bool pass;
  } cases[] = {{70, true},  {66, true}, {65, false}, {61, false}, {60, false},
               {45, false}, {44, true}, {4, true},   {3, true},   {1, true}};
  const std::vector<uint8_t> good = ref::ArchiveWithRecord(20000, 19000);
  for (const auto& c : cases) {
    std::vector<uint8_t> archive = good;
    archive[archive.size() - c.fromEnd] ^= 0x01;
    PutArchive(archive);
    EXPECT_EQ(Matches(20000), c.pass) << "byte size - " << c.fromEnd << " changed";
  }
}

TEST_F(IntegrityTestOnDrive, SmallArchives) {
  const ref::Values seeds = {{ChecksumStreams[0].seed, ChecksumStreams[1].seed,
                              ChecksumStreams[2].seed, ChecksumStreams[3].seed}};
  const std::string record = ref::RecordText(2, seeds);  // names 0 bytes
  const struct {
    const char* what;
    std::string bytes;
    bool pass;
  } cases[] = {
      {"exactly 70 bytes: the record from offset 0", record + "xyz", true},
      {"70 bytes with a wrong value", record.substr(0, 25) + "0" + record.substr(26) + "xyz",
       false},
      {"69 bytes: the record never arrives whole", record + "xy", false},
      {"69 bytes, the record from offset 0 as well", record.substr(1) + "xyz", false},
  };
  ASSERT_NE(record[25], '0');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutArchive(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(Matches(static_cast<int32_t>(c.bytes.size())), c.pass);
  }
}

TEST_F(IntegrityTestOnDrive, NoChecksumComputedIsAFailure) {
  const std::vector<uint8_t> archive = ref::ArchiveWithRecord(20000, 19000);
  PutArchive(archive);
  ASSERT_TRUE(Matches(20000));
  // The search reported more than the file holds: the record is not where it looks.
  EXPECT_FALSE(Matches(20000 + 67));
  EXPECT_FALSE(ArchiveMatchesRecord("C:\\REL\\MISSING.ZIP", 20000));
  EXPECT_FALSE(ArchiveMatchesRecord("C:\\NODIR\\VL2208SL.ZIP", 20000));
}

// The file is 3 bytes short of the size the search reported (the archive changed after it):
// the record arrives whole, but the loop meets the end of the file before the checked length.
// A read that delivers nothing ends the loop instead of spinning, and the verdict is a failure.
TEST_F(IntegrityTestOnDrive, ReadThatDeliversNothingEndsTheLoop) {
  const size_t file = 1000;
  std::vector<uint8_t> archive = ref::Pattern(file);
  const ref::Values values = ref::StreamsOver(archive, file);
  const std::string record = ref::RecordText(file + 3 + 2, values);
  std::copy(record.begin(), record.end(), archive.end() - 67);
  PutArchive(archive);
  ShowIntegrityTestScreen();
  EXPECT_FALSE(Matches(file + 3));
  EXPECT_EQ(GaugeFilled(), static_cast<int>(file * 57 / (file + 3)));
}

// Past 37,675,151 bytes the 32-bit product of done bytes and 57 would overflow; the gauge still
// fills exactly. Five digits cannot name so large a length, so the whole archive is checked.
TEST_F(IntegrityTestOnDrive, GaugeOfALargeArchiveFillsExactly) {
  constexpr int32_t kSize = 40000000;
  PutArchive({});
  ASSERT_EQ(truncate(ArchivePath().c_str(), kSize), 0);  // a sparse file of zeros
  ShowIntegrityTestScreen();
  EXPECT_FALSE(Matches(kSize));
  EXPECT_EQ(GaugeFilled(), 57);
  EXPECT_EQ(AttrAt(15, 12 + 57), TextAttr(false)) << "the frame stays";
}

TEST_F(IntegrityTestOnDrive, ReadOnlyArchiveIsTested) {
  PutArchive(ref::ArchiveWithRecord(30000, 29000));
  ASSERT_EQ(chmod(ArchivePath().c_str(), 0444), 0);
  const int16_t readWrite = HandleOpen(kArchiveDos);
  if (readWrite > 0) (void)HandleClose(readWrite);
  ASSERT_LT(readWrite, 0) << "a read-only file must refuse read/write access";
  EXPECT_TRUE(Matches(30000));
}

// ---- The screens ----

TEST_F(IntegrityTestOnDrive, TestScreenAndItsGauge) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Installer.MonoDisplay = mono;
    PutArchive(ref::ArchiveWithRecord(70000, 69000));
    ShowIntegrityTestScreen();
    EXPECT_TRUE(ScreenIs(TestScreenModel(mono, 0)));
    EXPECT_TRUE(Matches(70000));
    EXPECT_TRUE(ScreenIs(TestScreenModel(mono, 57)));
  }
}

TEST_F(IntegrityTestOnDrive, PassReturnsWithoutAWordOrAKey) {
  PutArchive(ref::ArchiveWithRecord(50000, 49000));
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("Esc"));
  HostCaptureScreens();
  EXPECT_EQ(RunToEnd([] { IntegrityTest(kArchive, 50000); }), Returned());
  EXPECT_TRUE(BlankFromRow(0));
  EXPECT_EQ(HostCursorShape(), 0x0900);
  EXPECT_EQ(HostTakeScreenRecords(), "") << "no key was waited for";
  EXPECT_FALSE(HostEndOfInput());
}

// Esc typed ahead is discarded; the keys on the failure screen other than F10 and Esc are read
// and ignored; F10 goes on.
TEST_F(IntegrityTestOnDrive, FailureScreenGoesOnWithF10Only) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Installer.MonoDisplay = mono;
    std::vector<uint8_t> archive = ref::ArchiveWithRecord(50000, 49000);
    archive[12345] ^= 0x10;
    PutArchive(archive);
    ASSERT_TRUE(KeyboardStuff(kKeyEscWord));
    ASSERT_TRUE(KeyboardStuff(kKeyEscWord));
    ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"y\" Enter F1 F9 Down Ctrl-C\nF10\nEsc"));
    HostCaptureScreens();
    EXPECT_EQ(RunToEnd([] { IntegrityTest(kArchive, 50000); }), Returned());

    const std::vector<std::string> waits = SplitRecords(HostTakeScreenRecords());
    ASSERT_EQ(waits.size(), 2u) << "one wait for the ignored keys, one for F10";
    const std::string failure = ModelRecordBody(FailureModel(mono));
    for (const std::string& wait : waits) EXPECT_EQ(RecordBody(wait), failure);
    EXPECT_TRUE(BlankFromRow(0));
    EXPECT_EQ(HostCursorShape(), mono ? 0x1414 : 0x0900);
    EXPECT_FALSE(HostEndOfInput()) << "nothing read after F10";
    ResetScreenForTest();
  }
}

TEST_F(IntegrityTestOnDrive, EscOnTheFailureScreenCancels) {
  std::vector<uint8_t> archive = ref::ArchiveWithRecord(50000, 49000);
  archive[30000] ^= 0x80;
  PutArchive(archive);
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"n\" F2\nEsc\nF10"));
  EXPECT_EQ(RunToEnd([] { IntegrityTest(kArchive, 50000); }), EndedWith(0));
  EXPECT_EQ(TrimmedRowText(0), "Velomar installation cancelled.");
  EXPECT_TRUE(BlankFromRow(1));
}

// ---- A real archive made with zip and stamped with velomar-release ----

class StampedArchive : public IntegrityTestOnDrive {
 protected:
  void SetUp() override {
    IntegrityTestOnDrive::SetUp();
    zip_ = FindOnPath("zip");
    if (zip_.empty()) GTEST_SKIP() << "no zip program on PATH to make the archive with";
    const std::string src = work_.path() + "/src";
    std::filesystem::create_directories(src);
    const size_t sizes[] = {70000, 1234, 30000};
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> bytes = ref::Pattern(sizes[i], 10 + i);
      // Half of each file compresses, half does not.
      for (size_t k = 0; k < bytes.size() / 2; ++k) bytes[k] = static_cast<uint8_t>('a' + k % 7);
      WriteHostFile(src + "/FILE" + std::to_string(i) + ".DAT", bytes);
    }
    const ToolRun zipped = RunProgram(
        zip_, {"-q", "-X", ArchivePath(), "FILE0.DAT", "FILE1.DAT", "FILE2.DAT"}, {}, src);
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
    const ToolRun stamped = RunReleaseTool({"stamp", ArchivePath()});
    ASSERT_EQ(stamped.exitCode, 0) << stamped.err;
    stamped_ = ReadHostFile(ArchivePath());
    ASSERT_GT(stamped_.size(), 70000u / 2);
    // The comment is the stamp: 70 bytes, so the checked range ends 92 bytes before the end.
    checked_ = static_cast<int64_t>(stamped_.size()) - 70;
  }
  int32_t Size() const { return static_cast<int32_t>(stamped_.size()); }

  TempFolder work_;
  std::string zip_;
  std::vector<uint8_t> stamped_;
  int64_t checked_ = 0;
};

TEST_F(StampedArchive, PassesWithNoScreenLeft) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("Esc"));
  HostCaptureScreens();
  EXPECT_EQ(RunToEnd([this] { IntegrityTest(kArchive, Size()); }), Returned());
  EXPECT_TRUE(BlankFromRow(0));
  EXPECT_EQ(HostTakeScreenRecords(), "");
}

TEST_F(StampedArchive, OneChangedByteInTheCheckedRangeFails) {
  const int64_t positions[] = {0, 1, 255, 256, 16383, 16384, 16385, 40000, checked_ - 1};
  const std::string failure = ModelRecordBody(FailureModel(false));
  for (int64_t at : positions) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::vector<uint8_t> archive = stamped_;
    archive[static_cast<size_t>(at)] ^= 0x04;
    PutArchive(archive);
    ASSERT_TRUE(TestFrontEnd().ScriptKeys("F10"));
    HostCaptureScreens();
    EXPECT_EQ(RunToEnd([this] { IntegrityTest(kArchive, Size()); }), Returned());
    const std::vector<std::string> waits = SplitRecords(HostTakeScreenRecords());
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(RecordBody(waits[0]), failure);
    EXPECT_TRUE(BlankFromRow(0));
  }
}

}  // namespace
