// Whole installations of the real release file with scripted keys on a temporary drive: a fresh
// install, upgrades with the command shell stand-in, the ways to cancel, the refusals for room and
// a run from inside the install directory. Each checks the screens at their checkpoints, the
// files left behind and the exit code.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "payload/release_layout.h"
#include "support/built_programs.h"
#include "support/fault_drive.h"
#include "support/scenario_setup.h"

namespace fs = std::filesystem;

namespace {

// Cancelled runs are checked for this text twice: somewhere in standard output, and as the whole
// of row 0 of the last screen.
const char kCancelled[] = "Velomar installation cancelled.";
// The test takes the highlighted columns from the position of the quoted VL in this string, so a
// change of wording here moves them along with it.
const char kUpgradeDone[] = "Upgrade to 2208 is complete.  Type \"VL\" to run Velomar.";

// Entries are numbered from 1, and the names come back in entry order. A caller that compares them
// with a folder listing has to sort them first.
std::vector<std::string> ProductNames() {
  std::vector<std::string> names;
  for (int entry = 1; entry <= kEntryCount; ++entry) names.push_back(BuiltInFileName(entry));
  return names;
}

// The progress screen after the four deleted lines: the large frame ends on row 19, the gauge box
// (rows 12 to 17) stays with all 57 cells filled, and rows 20 to 24 hold at most the lines that
// are written after the deletion.
void ExpectShrunkProgressScreen(const ScreenDump& screen, const std::string& installLine) {
  // The two callers differ in this line alone: a fresh install says installed, an upgrade says
  // upgraded. The position, row 5 column 5, is the same for both.
  EXPECT_EQ(screen.TextAt(5, 5, static_cast<int>(installLine.size())), installLine);
  EXPECT_TRUE(screen.Find("┌INSTALLATION PROGRESS")) << screen.Picture();
  EXPECT_EQ(screen.CharAt(17, 10), 0xC0) << "the gauge box stays in place";
  // In code page 437, 0xC0 and 0xD9 are the lower left and right corners and 0xB3 is the upright.
  // Corners on row 19 with an upright on row 18 show that the bottom edge moved up whole and that
  // the side still meets it.
  EXPECT_EQ(screen.CharAt(19, 0), 0xC0) << screen.Picture();
  EXPECT_EQ(screen.CharAt(19, 79), 0xD9);
  EXPECT_EQ(screen.CharAt(18, 0), 0xB3);
  // Columns 12 to 68 must all carry the filled attribute. One cell short would mean that the gauge
  // stopped before the last byte was counted or was drawn again after the lines were deleted.
  for (int column = 12; column < 12 + 57; ++column)
    EXPECT_EQ(screen.AttrAt(15, column), 0x70) << "gauge cell " << column;
  // Rows 20 to 22 are left to the caller, because an upgrade writes its closing line on row 21
  // while a fresh install leaves them blank.
  EXPECT_EQ(screen.TrimmedRow(23), "");
  EXPECT_EQ(screen.TrimmedRow(24), "");
}

// A cancelled run: the cleared screen with the one line, the cursor shown below it.
void ExpectCancelled(const InstallerRun& run) {
  // Cancelling is a regular way to end and gives 0; the refusals for room further down give 200.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(kCancelled), std::string::npos) << run.out;
  const ScreenDump* last = ExitScreen(run.screens);
  // A fatal assertion in a helper returns from the helper alone. The calling test goes on, so
  // nothing after a call may rely on this screen having been found.
  ASSERT_NE(last, nullptr) << run.screensError;
  EXPECT_EQ(last->TrimmedRow(0), kCancelled);
  for (int row = 1; row < 25; ++row) EXPECT_EQ(last->TrimmedRow(row), "") << "row " << row;
  EXPECT_EQ(last->cursorRow, 1);
  EXPECT_EQ(last->shape, 0x0607) << "the cursor is shown again";
}

// ---- Fresh install ----

TEST(FreshInstall, ScreensFilesAndExitCodeOnBothDisplays) {
  SKIP_UNLESS_BUILT();
  // Both displays go through the same screens and leave the same files. They differ in the colour
  // flag of the dumps and in the cursor shape that stands for hidden, so each case brings its own
  // value for that.
  const struct {
    const char* display;
    std::vector<std::pair<std::string, std::string>> environment;
    bool colour;
    uint16_t hiddenShape;
  } cases[] = {
      {"colour", {}, true, 0x0900},
      {"monochrome", {{"NO_COLOR", "1"}}, false, 0x1414},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    Scenario s;
    // Taken before the run, so that the release can be compared byte for byte afterwards. Here the
    // install directory is not the start directory, and the release must survive.
    const auto releaseBefore = s.Read("INSTALL/VL2208SL.EXE");
    const InstallerRun run = s.Run(FreshInstallKeys(), "INSTALL", c.environment);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Title, terms, the archive's directory, the install directory; the integrity test passes
    // without a screen that waits.
    const auto waits = WaitScreens(run.screens);
    // Fatal, because the lines below index waits[0] to waits[3]. A screen too many or too few
    // would also mean that the scripted keys went to other prompts than intended.
    ASSERT_EQ(waits.size(), 4u) << run.screensError;
    EXPECT_TRUE(waits[0]->Contains("Press any key to begin installation procedure"));
    EXPECT_TRUE(waits[1]->Contains("Type \"AGREE\" if you understand and accept ALL these terms:"));
    EXPECT_EQ(waits[2]->TextAt(15, 11, 39), "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    // The archive prompt offers the start directory. The install prompt further down starts empty,
    // since no VELOMAR.INS from an earlier run exists yet. Both fields are compared over their
    // full 56 columns, so leftover characters behind the text would show.
    EXPECT_EQ(FieldOf(*waits[2]), Padded("C:\\INSTALL", 56));
    EXPECT_EQ(waits[3]->TextAt(15, 11, 28), "DIRECTORY TO INSTALL VELOMAR");
    EXPECT_EQ(FieldOf(*waits[3]), Padded("", 56));
    for (const ScreenDump* wait : waits) EXPECT_EQ(wait->colour, c.colour);

    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->exitCode, 0);
    ExpectShrunkProgressScreen(*last, "The software is being installed.");
    for (int row = 20; row < 25; ++row) EXPECT_EQ(last->TrimmedRow(row), "") << "row " << row;
    EXPECT_EQ(last->cursorRow, 22);
    EXPECT_EQ(last->cursorColumn, 0);
    EXPECT_EQ(last->shape, c.hiddenShape) << "the cursor is left hidden";
    // Unattended, standard output is the plain text of the last screen alone: the line that
    // says where the files are comes only after screens shown on a terminal.
    EXPECT_EQ(run.out.find("is installed in"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The software is being installed."), std::string::npos) << run.out;

    ExpectProductInstalled(s.Path("VELOMAR"));
    // Comparing vectors depends on order, so the product names and VELOMAR.INS are sorted together
    // before they are held against the folder listing. Equality in both directions catches an
    // extra file as well as a missing one.
    std::vector<std::string> expected = ProductNames();
    expected.push_back("VELOMAR.INS");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(s.Path("VELOMAR")), expected) << "nothing else, no probe file left";
    // Line one is the directory of the release, line two the install directory, each ended by CR
    // LF. The same two lines go to both directories, so a later run finds them from either place.
    const std::string remembered = "C:\\INSTALL\r\nC:\\VELOMAR\r\n";
    EXPECT_EQ(s.Read("VELOMAR/VELOMAR.INS"), remembered);
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), remembered);
    // Compared inside EXPECT_TRUE, so a mismatch prints the note and not two copies of a binary
    // file.
    EXPECT_TRUE(s.Read("INSTALL/VL2208SL.EXE") == releaseBefore) << "the release stays";
    EXPECT_EQ(s.ComspecLog(), "") << "a fresh install starts no program";
  }
}

// Runs inside the test process, because the keys left in the buffer are read from the run's result
// after the installer has ended.
TEST(FreshInstall, LeavesVLAndEnterInTheKeyboardBufferAsFarAsThereIsRoom) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* name;
    std::string typedAhead;  // typed with the F10 that ends the install prompt
    std::vector<uint16_t> stuffed;
  } cases[] = {
      {"an empty buffer", "", {'V', 'L', '\r'}},
      // 13 keys already waiting leave room for two of the three.
      {"a nearly full buffer", "abcdefghijklm", {'V', 'L'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    // The directory in a burst of its own, so that the F10 and what follows it fit the buffer.
    std::string keys =
        "Enter\n" + Typed("agree") + " Enter\nF10\n" + Typed("C:\\VELOMAR") + "\nF10";
    // These keys follow F10 in the same burst. No later prompt of a fresh install reads them, so
    // they are still waiting when the installer adds its own.
    if (!c.typedAhead.empty()) keys += " " + Typed(c.typedAhead);
    const InProcessRun run =
        RunInProcess(s.Path("INSTALL/VL2208SL.EXE"), s.Path("INSTALL"), keys + "\n",
                     {{"VELOMAR_DRIVE_C", s.Drive()}, {"VELOMAR_SCREENS", ""}});
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 0);
    // The expected counts are 0 + 3 = 3 and 13 + 2 = 15. With 15 keys the buffer is full, so the
    // Enter is dropped while V and L stay. The check is fatal because the loops below index by
    // these sizes.
    ASSERT_EQ(run.keyboard.size(), c.typedAhead.size() + c.stuffed.size());
    // Typed keys may carry a scan code in the high byte, so the low byte alone is compared. The
    // stuffed keys are compared as full 16-bit values, which also proves that their high byte is
    // 0. They must come after the typed ones, in order.
    for (size_t i = 0; i < c.typedAhead.size(); ++i)
      EXPECT_EQ(run.keyboard[i] & 0xFF, static_cast<uint8_t>(c.typedAhead[i]));
    for (size_t i = 0; i < c.stuffed.size(); ++i)
      EXPECT_EQ(run.keyboard[c.typedAhead.size() + i], c.stuffed[i]) << "with scan code 0";
    ASSERT_FALSE(run.screens.empty());
    EXPECT_EQ(run.screens.back().cursorRow, 22);
    EXPECT_EQ(run.screens.back().shape, 0x0900);
    ExpectProductInstalled(s.Path("VELOMAR"));
  }
}

// ---- Upgrade ----

// What one call of the command shell stand-in logged.
struct ShellCall {
  // The names are the directory listing at the moment of the call. They let a test prove what was
  // already there, or already gone, when the installer started the program.
  std::string args, cwd;
  std::vector<std::string> names;
};

// Reads the log line by line. An "args: " line opens a new call, and the "cwd: " and "names:"
// lines that follow fill in the latest one. Those two are ignored while no call is open, and lines
// with another start are skipped. An empty log gives an empty list.
std::vector<ShellCall> ShellCalls(const std::string& log) {
  std::vector<ShellCall> calls;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find('\n', at);
    const std::string line =
        log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    if (line.rfind("args: ", 0) == 0) {
      calls.push_back({line.substr(6), "", {}});
    } else if (line.rfind("cwd: ", 0) == 0 && !calls.empty()) {
      calls.back().cwd = line.substr(5);
    } else if (line.rfind("names:", 0) == 0 && !calls.empty()) {
      // The index stands on the space in front of a name. For "names: A.TXT VL.EXE" it starts at
      // 6, the next space is at 12, and characters 7 to 11 give A.TXT; from 12 no further space is
      // found, so the rest gives VL.EXE. A bare "names:" has length 6 and adds nothing. Names with
      // spaces would be split.
      size_t word = 6;
      while (word < line.size()) {
        const size_t next = line.find(' ', word + 1);
        calls.back().names.push_back(
            line.substr(word + 1, next == std::string::npos ? std::string::npos : next - word - 1));
        word = next == std::string::npos ? line.size() : next;
      }
    }
  }
  return calls;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Lets unzip list the archive, one member name a line, and sorts the result, so that the order in
// which the files were packed does not matter to a comparison.
std::vector<std::string> ZipMembers(const std::string& zip) {
  const ToolRun run = RunProgram("/usr/bin/unzip", {"-Z1", zip});
  std::vector<std::string> members;
  size_t at = 0;
  while (at < run.out.size()) {
    const size_t end = run.out.find('\n', at);
    members.push_back(run.out.substr(at, end - at));
    at = end == std::string::npos ? run.out.size() : end + 1;
  }
  std::sort(members.begin(), members.end());
  return members;
}

// Files of the older release that an upgrade removes before it extracts. None of them is a product
// file of the new release, so after a completed run they must all be gone. VL01.157 shares its
// pattern with the new VL01.158, which has to survive.
const char* const kReplaced[] = {
    "VLMAILER.EXE", "VLMAILER.OVR", "VLEDIT.EXE", "VLEDIT.OVR",
    "VL00A.100",    "VL01.157",     "VL05X.1AB",  "DATA/NODES.VLX",
};
// Files that go after extraction. VL2208SL.EXE is among them: a copy of the release in the install
// directory is removed even when the installer was started from another directory.
const char* const kStale[] = {
    "VL2208SL.EXE", "DATABASE.DAT", "DATABASE.IX",  "VLNODEL.DAT",  "VLNODEL.IX",
    "VLQUEUE.DAT",  "VLQUEUE.IX",   "ORDER-VL.USA", "ORDER-VL.EUR", "ORDER-VL.AUS",
};

// An installation of an older release in C:\VELOMAR, remembered by C:\INSTALL\VELOMAR.INS, with
// a backup left by an earlier upgrade.
void WriteOldInstallation(const Scenario& s, bool withVlnl) {
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  // Every product name exists beforehand with content of its own, so a file that the upgrade
  // failed to replace cannot pass for a new one.
  for (int entry = 1; entry <= kEntryCount; ++entry)
    s.Write(std::string("VELOMAR/") + BuiltInFileName(entry), "old " + std::to_string(entry));
  for (const char* name : kReplaced) s.Write(std::string("VELOMAR/") + name, "replaced");
  // Has to come after the loop that writes the file. It gives the removal step a read-only file to
  // deal with.
  s.MakeReadOnly("VELOMAR/VL05X.1AB");
  for (const char* name : kStale) s.Write(std::string("VELOMAR/") + name, "stale");
  s.Write("VELOMAR/DATA/KEEP.TXT", "kept");
  s.Write("VELOMAR/USER.TXT", "kept");
  s.Write("VELOMAR/OLD.AUT", "automation");
  s.Write("VELOMAR/SETUP.DSI", "dial script");
  s.Write("VELOMAR/NODELIST.AUT", "old nodelist");
  if (withVlnl) s.Write("VELOMAR/VLNL.AUT", "new nodelist");
  // EARLIER.AUT is packed into the old backup and then deleted, so it exists nowhere but in that
  // archive. Finding it in OLD-CFG.ZIP later means that the earlier backup is still in place; its
  // absence means that a new one was made from scratch.
  s.Write("VELOMAR/EARLIER.AUT", "earlier");
  ASSERT_EQ(RunProgram("/usr/bin/zip", {"-q", "OLD-CFG.ZIP", "EARLIER.AUT"}, {}, s.Path("VELOMAR"))
                .exitCode,
            0);
  fs::remove(s.Path("VELOMAR/EARLIER.AUT"));
}

// The cases differ in whether VLNL.AUT exists already. Without it, NODELIST.AUT takes over that
// name; with it, both files stay as they are and the user is told to delete the old one.
TEST(Upgrade, ExportsBacksUpReplacesAndCleansUpWithTheNodelistRule) {
  SKIP_UNLESS_BUILT();
  const struct {
    bool withVlnl;
    const char* note;
  } cases[] = {
      {false, "--- NOTE: NODELIST.AUT renamed to VLNL.AUT"},
      {true, "--- NOTE: NODELIST.AUT should be deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    Scenario s;
    WriteOldInstallation(s, c.withVlnl);
    const InstallerRun run = s.Run(RepeatInstallKeys());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 4u) << run.screensError;
    // The prompt is already filled from the second line of INSTALL/VELOMAR.INS, which is why the
    // keys for a repeated install type no directory.
    EXPECT_EQ(FieldOf(*waits[3]), Padded("C:\\VELOMAR", 56)) << "remembered";

    // The export ran in the install directory while the old program was still there; the backup
    // came after it, with the earlier backup set aside first and gone once the new one was made.
    const std::vector<ShellCall> calls = ShellCalls(s.ComspecLog());
    ASSERT_EQ(calls.size(), 2u) << s.ComspecLog();
    const std::string installFolder = fs::canonical(s.Path("VELOMAR")).string();
    EXPECT_EQ(calls[0].args, "/c VL EXPORT VELOMAR.AUT >NUL");
    EXPECT_EQ(calls[0].cwd, installFolder);
    // The export is a command of the old program itself, so VL.EXE has to be there still. The
    // backup has to come second, or VELOMAR.AUT would not be in it.
    EXPECT_TRUE(Has(calls[0].names, "VL.EXE"));
    EXPECT_TRUE(Has(calls[0].names, "OLD-CFG.ZIP"));
    EXPECT_EQ(calls[1].args, "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL");
    EXPECT_EQ(calls[1].cwd, installFolder);
    EXPECT_TRUE(Has(calls[1].names, "VELOMAR.AUT"));
    EXPECT_TRUE(Has(calls[1].names, "VLMAILER.EXE")) << "nothing removed before the backup";
    EXPECT_FALSE(Has(calls[1].names, "OLD-CFG.ZIP")) << "the earlier backup is set aside first";
    EXPECT_TRUE(Has(calls[1].names, "OLD-CFG.$$$"));
    EXPECT_FALSE(s.Exists("VELOMAR/OLD-CFG.$$$"));
    EXPECT_EQ(s.Read("VELOMAR/VELOMAR.AUT"), "Velomar configuration export\r\n");
    // What *.AUT and *.DSI match at the time of the backup. NODELIST.AUT is listed under its old
    // name in both cases, so the rename must come later than the backup. EARLIER.AUT is not
    // listed, so the new archive was not built on top of the earlier one.
    std::vector<std::string> backedUp = {"NODELIST.AUT", "OLD.AUT", "SETUP.DSI", "VELOMAR.AUT"};
    if (c.withVlnl) backedUp.push_back("VLNL.AUT");
    std::sort(backedUp.begin(), backedUp.end());
    EXPECT_EQ(ZipMembers(s.Path("VELOMAR/OLD-CFG.ZIP")), backedUp);

    // Replaced files went before extraction (the new VL01.158 matches VL01*.1* and is there),
    // stale files after it.
    ExpectProductInstalled(s.Path("VELOMAR"));
    for (const char* name : kReplaced)
      EXPECT_FALSE(s.Exists(std::string("VELOMAR/") + name)) << name;
    for (const char* name : kStale) EXPECT_FALSE(s.Exists(std::string("VELOMAR/") + name)) << name;
    for (const char* name : {"DATA/KEEP.TXT", "USER.TXT"})
      EXPECT_EQ(s.Read(std::string("VELOMAR/") + name), "kept") << name;
    EXPECT_EQ(s.Read("VELOMAR/OLD.AUT"), "automation");
    EXPECT_EQ(s.Read("VELOMAR/SETUP.DSI"), "dial script");

    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr);
    // The note stands on row 1, above the progress frame, and must survive the deletion of lines
    // further down the screen.
    EXPECT_EQ(last->TextAt(1, 0, static_cast<int>(std::string(c.note).size())), c.note)
        << last->Picture();
    if (c.withVlnl) {
      EXPECT_EQ(s.Read("VELOMAR/NODELIST.AUT"), "old nodelist");
      EXPECT_EQ(s.Read("VELOMAR/VLNL.AUT"), "new nodelist");
    } else {
      EXPECT_FALSE(s.Exists("VELOMAR/NODELIST.AUT"));
      EXPECT_EQ(s.Read("VELOMAR/VLNL.AUT"), "old nodelist");
    }

    ExpectShrunkProgressScreen(*last, "The software is being upgraded to version 2208.");
    EXPECT_EQ(last->TrimmedRow(21), kUpgradeDone);
    // The closing quote in the search keeps it to the command to be typed. The match is at column
    // 36, so columns 36 and 37 are expected in yellow (0x0E) and the rest of the line, quotes
    // included, in bright white (0x0F).
    const int vl = static_cast<int>(std::string(kUpgradeDone).find("VL\""));
    for (int column = 0; column < static_cast<int>(std::string(kUpgradeDone).size()); ++column) {
      const bool inVl = column == vl || column == vl + 1;
      EXPECT_EQ(last->AttrAt(21, column), inVl ? 0x0E : 0x0F) << "column " << column;
    }
    EXPECT_EQ(last->TrimmedRow(20), "");
    EXPECT_EQ(last->TrimmedRow(22), "");
    EXPECT_EQ(last->cursorRow, 22);
    EXPECT_EQ(last->cursorColumn, 0);
    // Unlike a fresh install, which ends with the cursor hidden, an upgrade gives it back.
    EXPECT_EQ(last->shape, 0x0607) << "the cursor is shown";

    const std::string remembered = "C:\\INSTALL\r\nC:\\VELOMAR\r\n";
    EXPECT_EQ(s.Read("VELOMAR/VELOMAR.INS"), remembered);
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), remembered);
  }
}

// ---- A run cut short ----

// What a power cut leaves at three places of a run, with the order in which the installer makes
// its changes; the next run with the same keys finishes the installation. (The DOS tests cut a
// real DOS machine's power at each of these places.)
TEST(Interrupted, TheNextRunFinishesWhatTheCutRunStarted) {
  SKIP_UNLESS_BUILT();
  // Each case edits a complete old installation into the state that a cut would leave. The two
  // flags say what the next run should make of it. They are separate, because a run can count as
  // an upgrade and still skip the export.
  struct Case {
    const char* name;
    void (*leave)(const Scenario& s);  // what the cut run left after WriteOldInstallation
    bool upgrade;                      // the next run is an upgrade
    bool exported;                     // and runs the export and the backup
  };
  // Two things decide the outcome in this table. Where VLINSTAL.$$$ is present, the export and
  // backup are not repeated. Where VL.EXE is missing, the run calls itself an install and not an
  // upgrade, as in the second case, whose new program is still named VL.$$$ and whose VL01.158
  // ends after 10 bytes.
  const Case cases[] = {
      {"in the removal, before the old program went",
       [](const Scenario& s) {
         for (const char* name : {"VLMAILER.EXE", "VLMAILER.OVR", "VLEDIT.EXE"})
           fs::remove(s.Path(std::string("VELOMAR/") + name));
         s.Write("VELOMAR/VLINSTAL.$$$", "");
       },
       true, false},
      {"in the extraction, the new program not yet in place",
       [](const Scenario& s) {
         for (const char* name : kReplaced) fs::remove(s.Path(std::string("VELOMAR/") + name));
         fs::remove(s.Path("VELOMAR/VL.EXE"));
         s.Write("VELOMAR/VL.$$$", ExpectedProductFile(1));
         s.Write("VELOMAR/VL01.158", ExpectedProductFile(3).substr(0, 10));
         s.Write("VELOMAR/VLINSTAL.$$$", "");
       },
       false, false},
      {"after the new program took its name",
       [](const Scenario& s) {
         for (const char* name : kReplaced) fs::remove(s.Path(std::string("VELOMAR/") + name));
         for (int entry = 1; entry <= kEntryCount; ++entry)
           s.Write(std::string("VELOMAR/") + BuiltInFileName(entry), ExpectedProductFile(entry));
         s.Write("VELOMAR/VLINSTAL.$$$", "");
       },
       true, false},
      {"before the removal, the export and backup made",
       [](const Scenario& s) {
         // No mark is left here, so the next run cannot tell that the export was made. It exports
         // and backs up again, which loses nothing because the old program is still whole.
         s.Write("VELOMAR/VELOMAR.AUT", "Velomar configuration export\r\n");
       },
       true, true},
      {"between the remembered directories going and the new ones taking their place",
       [](const Scenario& s) {
         // The remembered directories now exist under the name VELOMAR.IN$ alone. The next run has
         // to read them from there, or the install prompt would come up empty.
         fs::remove(s.Path("INSTALL/VELOMAR.INS"));
         s.Write("INSTALL/VELOMAR.IN$", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    WriteOldInstallation(s, false);
    c.leave(s);

    const InstallerRun run = s.Run(RepeatInstallKeys());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 4u) << run.screensError;
    // In the last case this text can have come from VELOMAR.IN$ alone, since neither directory
    // holds a VELOMAR.INS at that point.
    EXPECT_EQ(FieldOf(*waits[3]), Padded("C:\\VELOMAR", 56)) << "remembered";
    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr);
    const std::string line = c.upgrade ? "The software is being upgraded to version 2208."
                                       : "The software is being installed.";
    EXPECT_EQ(last->TextAt(5, 5, static_cast<int>(line.size())), line);

    ExpectProductInstalled(s.Path("VELOMAR"));
    // The temporary name must not outlive the run, whether the new program was renamed from it or
    // extracted again.
    EXPECT_FALSE(s.Exists("VELOMAR/VL.$$$"));
    for (const char* name : kReplaced)
      EXPECT_FALSE(s.Exists(std::string("VELOMAR/") + name)) << name;
    for (const char* name : kStale) EXPECT_FALSE(s.Exists(std::string("VELOMAR/") + name)) << name;
    // The export runs only where no run got past its backup: after that the backup holds the
    // old program's export, and the program there may be the new one.
    EXPECT_EQ(ShellCalls(s.ComspecLog()).size(), c.exported ? 2u : 0u) << s.ComspecLog();
    // The old backup must be untouched, with its single member. Making a new one here would
    // replace the user's saved configuration with whatever the half-changed directory holds.
    if (!c.exported) {
      EXPECT_EQ(ZipMembers(s.Path("VELOMAR/OLD-CFG.ZIP")), std::vector<std::string>{"EARLIER.AUT"});
    }
    EXPECT_FALSE(s.Exists("VELOMAR/VLINSTAL.$$$")) << "the mark goes when the run ends";
    EXPECT_EQ(s.Read("VELOMAR/OLD.AUT"), "automation");
    EXPECT_EQ(s.Read("VELOMAR/SETUP.DSI"), "dial script");
    const std::string remembered = "C:\\INSTALL\r\nC:\\VELOMAR\r\n";
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), remembered);
    EXPECT_EQ(s.Read("VELOMAR/VELOMAR.INS"), remembered);
    EXPECT_FALSE(s.Exists("INSTALL/VELOMAR.IN$"));
  }
}

// Checks durability by replaying the drive's event log as a small model: which files have changes
// not yet synced, and whether the install folder has. Both matter, as syncing a file does not by
// itself secure its name in the directory.
TEST(Upgrade, WhatTheLastScreenCallsInstalledIsOnTheDiskWhenItSaysSo) {
  SKIP_UNLESS_BUILT();
  // D: logs every change and every sync it gets, in order.
  FaultDrive d({.closes = {}, .listings = {}, .events = true});
  SKIP_UNLESS_FAULT_DRIVE(d);
  // The test prepares and inspects the files through the backing folder, while the installer is
  // given d.folder() as its drive D.
  const std::string folder = d.backing() + "/VELOMAR";
  std::filesystem::create_directories(folder);
  WriteHostText(folder + "/VL.EXE", "old program");
  WriteHostText(folder + "/VL01.151", "old overlay");
  Scenario s;
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nD:\\VELOMAR\r\n");
  const InstallerRun run = s.Run(RepeatInstallKeys(), "INSTALL", {{"VELOMAR_DRIVE_D", d.folder()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  EXPECT_TRUE(last->Contains("Upgrade to 2208 is complete.")) << last->Picture();
  ExpectProductInstalled(folder);
  // Replayed in order: a product file changed and not synced since, or the install folder
  // changed and not synced since, would not be on the disk when the last screen appears.
  std::vector<std::string> product;
  // The log names files relative to the root of the drive, so the product names get the folder in
  // front to be comparable.
  for (int entry = 1; entry <= kEntryCount; ++entry)
    product.push_back(std::string("VELOMAR/") + BuiltInFileName(entry));
  std::vector<std::string> unsynced;  // files, by their current names
  bool folderUnsynced = false;
  std::string lastFolderChange;
  // A line holds an event, a path and, for a rename, the new name. With no third word, the last
  // string stays empty.
  for (const std::string& line : d.Injected()) {
    std::istringstream words(line);
    std::string what, path, to;
    words >> what >> path >> to;
    const bool inFolder = path.rfind("VELOMAR/", 0) == 0;
    // A changed file is listed once, however many writes it gets, so a single later fsync clears
    // it.
    if (what == "create" || what == "write" || what == "utimens") {
      if (std::find(unsynced.begin(), unsynced.end(), path) == unsynced.end())
        unsynced.push_back(path);
    } else if (what == "fsync") {
      std::erase(unsynced, path);
    } else if (what == "unlink") {
      // A deleted file has no content left to lose, so it drops out of the list. The deletion
      // itself counts as a change of the folder below.
      std::erase(unsynced, path);
    } else if (what == "rename") {
      // Unsynced data follows the file to its new name. If VL.$$$ is written and renamed to VL.EXE
      // without an fsync, VL.EXE ends up in the list and the test fails; with an fsync before the
      // rename there is nothing to carry over.
      for (std::string& name : unsynced)
        if (name == path) name = to;
    } else if (what == "fsyncdir" && path == "VELOMAR") {
      folderUnsynced = false;
    }
    // Stands apart from the chain above because create, unlink and rename count twice: for the
    // file and for the folder that holds its name. Plain writes leave the folder's entries alone.
    // The last such line is kept for the failure message.
    if (inFolder && (what == "create" || what == "unlink" || what == "rename" || what == "mkdir")) {
      folderUnsynced = true;
      lastFolderChange = line;
    }
  }
  // Product files alone are held to this. Another file left unsynced, such as the remembered
  // directories, does not fail the test.
  for (const std::string& name : unsynced) {
    EXPECT_EQ(std::find(product.begin(), product.end(), name), product.end())
        << name << " changed after its last sync";
  }
  EXPECT_FALSE(folderUnsynced) << "VELOMAR not synced after " << lastFolderChange;
}

// Both runs take place in the test process, where a descriptor that the installer forgot would
// still be open afterwards. The upgrade follows on the same drive, so it also passes through the
// export, the backup and the removal.
TEST(Upgrade, AWholeInstallAndUpgradeLeaveNoDescriptorOpen) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"VELOMAR_DRIVE_C", s.Drive()}, {"VELOMAR_SCREENS", ""}, {"COMSPEC", s.Comspec()}};
  // Checked before the upgrade starts, so that a descriptor left by the first run is reported
  // there and not blamed on the second.
  const InProcessRun fresh = RunInProcess(s.Path("INSTALL/VL2208SL.EXE"), s.Path("INSTALL"),
                                          FreshInstallKeys(), environment);
  ASSERT_EQ(fresh.failure, "");
  EXPECT_EQ(fresh.exitCode, 0);
  EXPECT_EQ(fresh.descriptorsLeft, std::vector<std::string>{}) << "after a fresh install";
  // What the upgrade replaces shares its data with other names, and is read-only: each is given
  // data of its own before its read-only goes.
  WriteOldInstallation(s, false);
  s.Write("KEEP/OLD.VLA", "old data");
  // The links are made in both directions: one file of the install directory has its other name
  // outside, and one outside name is added to a file already there. Read-only belongs to the file
  // and not to a name, so removing it in place would also change the user's copy in KEEP.
  fs::create_hard_link(s.Path("KEEP/OLD.VLA"), s.Path("VELOMAR/DATA/OLD.VLA"));
  fs::create_hard_link(s.Path("VELOMAR/VL05X.1AB"), s.Path("KEEP/VL05X.1AB"));
  s.MakeReadOnly("VELOMAR/DATA/OLD.VLA");
  const InProcessRun upgrade = RunInProcess(s.Path("INSTALL/VL2208SL.EXE"), s.Path("INSTALL"),
                                            RepeatInstallKeys(), environment);
  ASSERT_EQ(upgrade.failure, "");
  EXPECT_EQ(upgrade.exitCode, 0);
  EXPECT_EQ(upgrade.descriptorsLeft, std::vector<std::string>{}) << "after an upgrade";
  EXPECT_FALSE(s.Exists("VELOMAR/DATA/OLD.VLA"));
  EXPECT_FALSE(s.Exists("VELOMAR/VL05X.1AB"));
  // The names in the install directory are gone, while the data under the names in KEEP is as
  // before.
  EXPECT_EQ(s.Read("KEEP/OLD.VLA"), "old data");
  EXPECT_EQ(s.Read("KEEP/VL05X.1AB"), "replaced");
}

// The room is sufficient at first and runs out through the backup itself, so this covers a second
// check, made after the backup and before the first removal.
TEST(Upgrade, ABackupThatUsesUpTheRoomStopsItBeforeAnythingIsRemoved) {
  SKIP_UNLESS_BUILT();
  TinyTmpfs d(512 * 1024);
  if (!d.mounted()) GTEST_SKIP() << d.why();
  Scenario s;
  s.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nD:\\VELOMAR\r\n");
  fs::create_directories(d.folder() + "/VELOMAR");
  // An old VL.EXE is going to be replaced, so its size is added to the free space. That is why the
  // shortfall below is computed from the free space plus these 16 KB.
  const std::string oldVl(16 * 1024, 'v');  // counts as credit
  std::ofstream(d.folder() + "/VELOMAR/VL.EXE", std::ios::binary) << oldVl;
  std::ofstream(d.folder() + "/VELOMAR/VLMAILER.EXE", std::ios::binary) << "old mailer";

  const InstallerRun run =
      s.Run(RepeatInstallKeys(), "INSTALL",
            {{"VELOMAR_DRIVE_D", d.folder()}, {"SCENARIO_BACKUP_PAD", std::to_string(450 * 1024)}});
  EXPECT_EQ(run.exitCode, 200) << run.err;
  EXPECT_EQ(ShellCalls(s.ComspecLog()).size(), 2u) << "export and backup ran";

  struct statvfs info = {};
  ASSERT_EQ(statvfs(d.folder().c_str(), &info), 0);
  // Measured after the run, with the backup and the export still on the drive. This matches what
  // the installer saw, provided that it changed nothing after its check.
  const int64_t freeNow = static_cast<int64_t>(info.f_bavail) * info.f_frsize;
  const int64_t shortfall =
      (s.ReleaseLength() + 65536) / 1024 - (freeNow + static_cast<int64_t>(oldVl.size())) / 1024;
  ASSERT_GT(shortfall, 0) << "the backup must have used up the room";
  const std::string line =
      "Insufficient disk space, an additional " + std::to_string(shortfall) + "k is required.";
  const ScreenDump* last = ExitScreen(run.screens);
  ASSERT_NE(last, nullptr) << run.screensError;
  EXPECT_EQ(last->TextAt(0, 0, static_cast<int>(line.size())), line) << last->Picture();
  EXPECT_EQ(last->cursorRow, 1);

  // In sorted order, as the listing is compared name by name. The old mailer is still there, so
  // removal had not begun, and no OLD-CFG.$$$ remains.
  std::vector<std::string> left = {"OLD-CFG.ZIP", "VELOMAR.AUT", "VL.EXE", "VLMAILER.EXE"};
  EXPECT_EQ(FolderNames(d.folder() + "/VELOMAR"), left) << "nothing removed, nothing extracted";
  EXPECT_EQ(SnapshotTree(d.folder())["VELOMAR/VL.EXE"].bytes, oldVl);
}

// ---- Cancelling ----

TEST(Cancel, EscOnTheTermsTheInstallPromptOrTheFailureScreenChangesNothing) {
  // Each case gets a full old installation, so that anything removed or overwritten too early
  // would show up.
  SKIP_UNLESS_BUILT();
  const struct {
    const char* where;
    std::string keys;
    const char* lastScreen;  // what the screen showed when Esc was pressed
    bool damagedArchive;
  } cases[] = {
      {"terms", "Enter\nEsc\n", "Type \"AGREE\" if you understand", false},
      {"install prompt", "Enter\n" + Typed("agree") + " Enter\nF10\nEsc\n",
       "DIRECTORY TO INSTALL VELOMAR", false},
      {"integrity failure", "Enter\n" + Typed("agree") + " Enter\nF10\nEsc\n",
       "The release has FAILED the integrity test.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Scenario s;
    WriteOldInstallation(s, false);
    // XOR with a value other than zero is certain to change the byte. The keys equal those of the
    // case before, so the damaged archive alone is what brings up the failure screen in place of
    // the install prompt.
    if (c.damagedArchive) {
      std::string zip = s.Read("INSTALL/VL2208SL.ZIP");
      zip[200] = static_cast<char>(zip[200] ^ 0x55);
      s.Write("INSTALL/VL2208SL.ZIP", zip);
    }
    // Taken after the damage is done, so the test's own edit does not count as a change. It covers
    // the whole drive, including the start directory.
    const auto before = SnapshotTree(s.Drive());
    const InstallerRun run = s.Run(c.keys);
    ExpectCancelled(run);
    const auto waits = WaitScreens(run.screens);
    ASSERT_FALSE(waits.empty());
    // Proves that Esc was pressed on the intended screen. Without this, keys that had fallen out
    // of step could cancel somewhere else and still leave the drive unchanged.
    EXPECT_TRUE(waits.back()->Contains(c.lastScreen)) << waits.back()->Picture();
    EXPECT_TRUE(SnapshotTree(s.Drive()) == before) << "nothing removed, extracted or written";
    EXPECT_EQ(s.ComspecLog(), "");
  }
}

// ---- Refusals ----

TEST(Refusal, NotEnoughRoomOnTheInstallDriveEndsWithTheShortfall) {
  SKIP_UNLESS_BUILT();
  Scenario probe;
  // The room asked for is the length of the release file plus 64 KB. The table needs this figure,
  // so it is taken from a scenario of its own before the cases are built.
  const int64_t need = probe.ReleaseLength() + 65536;
  const struct {
    const char* name;
    int64_t free;
    int64_t credit;  // an old VL.EXE of this size in D:\VELOMAR
    std::string typed = "D:\\VELOMAR";
  } cases[] = {
      {"no credit", 51200, 0},
      {"credit of an old VL.EXE", 51200, 40000},
      {"less than one unit short", need - 1, 0},
      {"exactly enough", need - 40000, 40000},
      // The drive stays selected when its directory cannot be made, and the room is checked.
      {"a directory that cannot be made", 51200, 0, "D:\\MISSING\\SUB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    TempFolder d;
    fs::create_directories(d.path() + "/VELOMAR");
    // The stream is a temporary, closed at the end of the statement, so the file has its full size
    // before the installer looks at it.
    if (c.credit > 0)
      std::ofstream(d.path() + "/VELOMAR/VL.EXE", std::ios::binary)
          << std::string(static_cast<size_t>(c.credit), 'v');
    const InstallerRun run =
        s.Run(FreshInstallKeys(c.typed), "INSTALL",
              {{"VELOMAR_DRIVE_D", d.path()}, {"VELOMAR_FREE_D", std::to_string(c.free)}});
    EXPECT_EQ(s.Read("INSTALL/VELOMAR.INS"), "C:\\INSTALL\r\n" + c.typed + "\r\n")
        << "remembered before the check";
    // Bytes are compared here, and equality is enough: need - 40000 free plus 40000 credit passes.
    if (c.free + c.credit >= need) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      ExpectProductInstalled(d.path() + "/VELOMAR");
      continue;
    }
    // Both sides are cut down to whole KB before the subtraction. With 51200 free and 40000 credit
    // the second term is 91200 / 1024 = 89. One byte short therefore gives 0k, or 1k if the need
    // is an exact multiple of 1024, and the run is refused all the same.
    const int64_t shortfall = need / 1024 - (c.free + c.credit) / 1024;
    const std::string line =
        "Insufficient disk space, an additional " + std::to_string(shortfall) + "k is required.";
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_EQ(run.out, line + "\n");
    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr) << run.screensError;
    EXPECT_EQ(last->TrimmedRow(0), line) << "on a cleared screen";
    for (int row = 1; row < 25; ++row) EXPECT_EQ(last->TrimmedRow(row), "") << "row " << row;
    EXPECT_EQ(last->shape, 0x0607) << "the cursor is shown again";
    EXPECT_EQ(FolderNames(d.path() + "/VELOMAR").size(), c.credit > 0 ? 1u : 0u)
        << "nothing extracted";
    // The parent must not be created on the way: a directory whose parent is missing counts as one
    // that cannot be made.
    EXPECT_FALSE(fs::exists(d.path() + "/MISSING"));
  }
}

TEST(Refusal, CreditInTheStartDirectoryDoesNotCountForTheInstallDirectory) {
  SKIP_UNLESS_BUILT();
  Scenario s;
  const int64_t need = s.ReleaseLength() + 65536;
  // Start-up passes only thanks to an old VL.EXE beside the release; C:\VELOMAR holds none.
  const int64_t credit = 40000;
  s.Write("INSTALL/VL.EXE", std::string(static_cast<size_t>(credit), 'v'));
  // At start-up, free plus 40000 equals the need exactly and passes. At the install prompt the
  // credit is looked up again in C:\VELOMAR and is 0, so the same free space is now too little.
  const int64_t free = need - credit;
  const InstallerRun run =
      s.Run(FreshInstallKeys(), "INSTALL", {{"VELOMAR_FREE_C", std::to_string(free)}});
  EXPECT_EQ(run.exitCode, 200) << run.err;
  // No credit enters the second term, so the reported figure is 39k or 40k, depending on how the
  // two divisions round.
  const std::string line = "Insufficient disk space, an additional " +
                           std::to_string(need / 1024 - free / 1024) + "k is required.";
  EXPECT_EQ(run.out, line + "\n");
  // A refusal at start-up would give the same exit code. Four waiting screens show that the run
  // got as far as the install prompt.
  ASSERT_EQ(WaitScreens(run.screens).size(), 4u) << "refused at the install prompt";
  EXPECT_EQ(FolderNames(s.Path("VELOMAR")), std::vector<std::string>{});
}

// ---- From inside the install directory ----

TEST(InsideInstallDirectory, TheReleaseFileIsRemovedAtTheEnd) {
  SKIP_UNLESS_BUILT();
  const struct {
    const char* name;
    std::string installKeys;  // at the install prompt
    const char* remembered;
  } cases[] = {
      {"typed", Typed("C:\\VELOMAR") + " F10", "C:\\VELOMAR\r\nC:\\VELOMAR\r\n"},
      // The empty field probes the root and changes nothing: the start directory is the target.
      {"left empty", "F10", "C:\\VELOMAR\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    s.CopyRelease("VELOMAR");
    // The second argument makes VELOMAR the start directory, so the release runs from the place it
    // installs to.
    const InstallerRun run =
        s.Run("Enter\n" + Typed("agree") + " Enter\nF10\n" + c.installKeys + "\n", "VELOMAR");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto waits = WaitScreens(run.screens);
    ASSERT_EQ(waits.size(), 4u) << run.screensError;
    EXPECT_EQ(FieldOf(*waits[2]), Padded("C:\\VELOMAR", 56)) << "the start directory";
    ExpectProductInstalled(s.Path("VELOMAR"));
    EXPECT_FALSE(s.Exists("VELOMAR/VL2208SL.EXE")) << "removed after it was closed";
    EXPECT_TRUE(s.Exists("VELOMAR/VL2208SL.ZIP"));
    // With the field left empty, the second remembered line is empty too: the installer stores
    // what was entered and not the directory it resolved to.
    EXPECT_EQ(s.Read("VELOMAR/VELOMAR.INS"), c.remembered);
    const ScreenDump* last = ExitScreen(run.screens);
    ASSERT_NE(last, nullptr);
    // The directory held a release but no older program, so the run ends like any fresh install,
    // with the cursor hidden.
    EXPECT_EQ(last->shape, 0x0900);
  }
}

}  // namespace
