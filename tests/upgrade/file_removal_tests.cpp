/*
 * Checks the removal functions against real files: each test fills a TempDrive, runs
 * RemoveMatching or one of the two removal lists, then compares what Listing finds with the names
 * that should survive. The functions get no drive argument, so the TempDrive must exist before any
 * call and stay alive until the listing is taken. Comparing the complete listing catches a file
 * wrongly deleted as well as one wrongly kept.
 */
#include "upgrade/file_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dos_services.h"
#include "support/temp_drive.h"

namespace {

// Every file and folder under the drive's folder, as relative host paths.
std::set<std::string> Listing(const TempDrive& drive) {
  // A set, because directory iteration has no fixed order. Directories are listed too, so one that
  // vanishes or appears changes the result.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.folder()))
    names.insert(std::filesystem::relative(entry.path(), drive.folder()).generic_string());
  return names;
}

// Sets DOS attributes through the platform, as the installer sees them. False when this
// machine's file system cannot keep them (hidden and system need user extended attributes).
bool SetAttributes(const char* name, uint8_t attribute) {
  // Reads the attribute back and wants exactly the bits that were set, so a bit that was dropped
  // or added counts as failure even when the set call reported success.
  return DosSetAttributes(name, attribute) == 0 && DosGetAttributes(name) == attribute;
}

TEST(RemoveMatching, DeletesOrdinaryArchiveAndReadOnlyMatchesOnly) {
  TempDrive drive;
  for (const char* name : {"VL01.158", "VL01A.1", "VL01.1XY", "VL01.258", "VL02.158", "README"})
    drive.Write(name, "x");
  ASSERT_TRUE(SetAttributes("VL01A.1", kAttrReadOnly | kAttrArchive));
  ASSERT_TRUE(SetAttributes("VL01.1XY", kAttrReadOnly));

  RemoveMatching("VL01*.1*");

  EXPECT_EQ(Listing(drive), (std::set<std::string>{"VL01.258", "VL02.158", "README"}));
}

// VL03.100 is the control: it must go, which proves the pattern matched. VL03.1DR matches as well
// but survives as a directory.
TEST(RemoveMatching, LeavesHiddenAndSystemFilesAndDirectories) {
  TempDrive drive;
  for (const char* name : {"VL03.HID", "VL03.SYS", "VL03.100"}) drive.Write(name, "x");
  drive.MakeDir("VL03.1DR");
  if (!SetAttributes("VL03.HID", kAttrHidden) || !SetAttributes("VL03.SYS", kAttrSystem))
    GTEST_SKIP() << "this file system keeps no user extended attributes (hidden, system)";

  RemoveMatching("VL03*.*");

  EXPECT_EQ(Listing(drive), (std::set<std::string>{"VL03.HID", "VL03.SYS", "VL03.1DR"}));
  // The file must also keep its attribute, since clearing bits before a refused delete would leave
  // it visible.
  EXPECT_EQ(DosGetAttributes("VL03.HID"), kAttrHidden);
}

TEST(RemoveMatching, NamesMatchesInTheDirectoryOfThePattern) {
  struct Case {
    const char* name;
    bool withData;
    std::set<std::string> expected;
  };
  // The ? stands for at most one character: B.VL matches with none and A.VLA with one, but X.VLZ2
  // has one too many and stays. DATA/ROOT.VLA must go while the outer ROOT.VLA stays; deleting a
  // match by its bare name would do the reverse.
  const Case cases[] = {
      {"DATA holds matches", true, {"DATA", "DATA/KEEP.TXT", "DATA/X.VLZ2", "ROOT.VLA", "SUB"}},
      {"no DATA directory", false, {"ROOT.VLA", "SUB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    drive.MakeDir("SUB");
    drive.Write("ROOT.VLA", "x");  // same name in the install directory: not the one searched
    if (c.withData) {
      drive.MakeDir("DATA");
      for (const char* name : {"A.VLA", "B.VL", "KEEP.TXT", "X.VLZ2", "ROOT.VLA"})
        drive.Write(std::string("DATA/") + name, "x");
      ASSERT_TRUE(SetAttributes("DATA\\B.VL", kAttrReadOnly));
    }
    // The install directory is current, as after the install-directory prompt.
    RemoveMatching("DATA\\*.VL?");
    EXPECT_EQ(Listing(drive), c.expected);
  }
}

TEST(RemovalLists, ReplacedFilesGoPlainlyOrByPattern) {
  TempDrive drive;
  const char* removed[] = {"VLMAILER.EXE", "VLMAILER.OVR", "VLEDIT.EXE", "VLEDIT.OVR",
                           "VLUTIL.EXE",   "VL00.1",       "VL01.158",   "VL02X.158",
                           "VL03.1",       "VL04ABCD.1AB", "VL05.158"};
  // Near misses of the removed names: VL06.158 has a number past VL05, and VL01.258 an extension
  // that starts with 2. VL.EXE stays here while read-only.
  const char* kept[] = {"VL.EXE",      "VL06.158",   "VL01.258", "VL2208SL.EXE",
                        "VELOMAR.AUT", "VLEDIT.CFG", "VL.OVR"};
  for (const char* name : removed) drive.Write(name, "x");
  for (const char* name : kept) drive.Write(name, "x");
  drive.MakeDir("DATA");
  drive.Write("DATA/OLD.VLQ", "x");
  drive.Write("DATA/USER.DAT", "x");
  // A plain delete does not clear read-only; a pattern does.
  ASSERT_TRUE(SetAttributes("VL.EXE", kAttrReadOnly));
  ASSERT_TRUE(SetAttributes("VL05.158", kAttrReadOnly));

  RemoveReplacedFiles();

  // DATA is expected as an entry of its own: OLD.VLQ goes from it, but the directory and USER.DAT
  // remain.
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({"DATA", "DATA/USER.DAT"});
  EXPECT_EQ(Listing(drive), expected);
}

TEST(RemovalLists, StaleFilesGoExceptReadOnlyOnes) {
  TempDrive drive;
  const char* stale[] = {"VL2208SL.EXE", "DATABASE.DAT", "DATABASE.IX", "VLNODEL.DAT",
                         "VLNODEL.IX",   "VLQUEUE.DAT",  "VLQUEUE.IX",  "ORDER-VL.USA",
                         "ORDER-VL.EUR", "ORDER-VL.AUS"};
  for (const char* name : stale) drive.Write(name, "x");
  drive.Write("VL.EXE", "x");
  drive.Write("ORDER-VL.TXT", "x");
  // One refused delete must not stop the rest: the other nine stale names still go.
  ASSERT_TRUE(SetAttributes("VLQUEUE.IX", kAttrReadOnly));

  RemoveStaleFiles();

  EXPECT_EQ(Listing(drive), (std::set<std::string>{"VL.EXE", "ORDER-VL.TXT", "VLQUEUE.IX"}));
}

// Covers names that match nothing and a DATA directory that does not exist.
TEST(RemovalLists, OnAnEmptyDirectoryNothingHappens) {
  TempDrive drive;
  RemoveReplacedFiles();
  RemoveStaleFiles();
  EXPECT_TRUE(Listing(drive).empty());
}

TEST(RemovalLists, RunningTwiceEqualsRunningOnce) {
  struct Case {
    const char* name;
    void (*list)();
  };
  const Case cases[] = {{"replaced", RemoveReplacedFiles}, {"stale", RemoveStaleFiles}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrive drive;
    for (const char* name : {"VL.EXE", "VLUTIL.EXE", "VL01.158", "VL02.158", "VL2208SL.EXE",
                             "DATABASE.DAT", "VLQUEUE.IX", "KEEP.TXT"})
      drive.Write(name, "x");
    drive.MakeDir("DATA");
    drive.Write("DATA/A.VLX", "x");
    // Read-only files make the second run meaningful: a first run that cleared the bit but left
    // the file would let the second delete it.
    ASSERT_TRUE(SetAttributes("VL.EXE", kAttrReadOnly));
    ASSERT_TRUE(SetAttributes("DATABASE.DAT", kAttrReadOnly));
    c.list();
    const auto once = Listing(drive);
    c.list();
    EXPECT_EQ(Listing(drive), once);
  }
}

}  // namespace
