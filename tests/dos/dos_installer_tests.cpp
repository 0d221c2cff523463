// The MS-DOS installer (VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE") as the executable part of a real
// release, run under DOSBox, again under DOSBox-X in WebAssembly and under the FreeDOS kernel in
// QEMU, with the same expectations: the refusals and their exit code, a fresh install typed by
// KEYFEED and checked by the files on the host side, an upgrade with the VL and PKZIP
// stand-ins, and the sample release with its own VL installed, started and upgraded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "payload/release_layout.h"
#include "payload/release_names.h"
#include "screen/banner_texts.h"
#include "screen/title_screen.h"
#include "support/case_name.h"
#include "support/dos_session.h"
#include "support/release_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;
const std::string kDosInstaller = kBin + "/dos/VLINSTAL.EXE";
const std::string kStandIn = kBin + "/tests/dos/STANDIN.COM";
const char kUpgradeDone[] = "Upgrade to 2208 is complete.  Type \"VL\" to run Velomar.";

// Each test runs under every emulator; what only one of them gets right shows as a failure of
// that one.
class DosInstaller : public testing::TestWithParam<DosEmulator> {
 public:
  DosEmulator emulator() const { return GetParam(); }
  // The options of a run under this test's emulator: WebAssembly is some times slower.
  DosRunOptions Options() const {
    DosRunOptions options{DosEmulatorOptions(emulator())};
    if (emulator() == DosEmulator::kDosBoxXWasm) options.timeoutSeconds = 200;
    return options;
  }
  // DOSBox-X in WebAssembly now and then stops in its CLS (an "unreachable" in the CON device
  // writing the clear): there the screens are not cleared between runs, and each expected line
  // differs from the others.
  std::string Cls() const { return emulator() == DosEmulator::kDosBoxXWasm ? "rem" : "cls"; }
  // The folder of the emulator's command interpreter, for PATH ("Z:\\").
  std::string ShellFolder() const {
    const std::string shell = DosShell(emulator());
    return shell.substr(0, shell.rfind('\\') + 1);
  }
};

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The product of every release here: generated files of the sizes of release 2208, but VL.EXE
// is the VL stand-in, so that the product started after a fresh install is a real program.
struct DosRelease {
  TempFolder folder;
  std::string product;  // folder of the 20 files
  std::string release;  // VL2208SL.EXE, the MS-DOS installer in front
  std::string archive;  // VL2208SL.ZIP holding it, stamped
  std::string Expected(int entry) const {
    return Text(ReadHostFile(product + "/" + BuiltInFileName(entry)));
  }
};

const DosRelease& Release() {
  static DosRelease* made = [] {
    auto* r = new DosRelease;
    r->product = r->folder.path() + "/product";
    fs::create_directories(r->product);
    WriteProductFiles(r->product);
    fs::copy_file(kStandIn, r->product + "/VL.EXE", fs::copy_options::overwrite_existing);
    r->release = r->folder.path() + "/VL2208SL.EXE";
    const ToolRun build =
        RunReleaseTool({"build", "-o", r->release, r->product, "--exe", kDosInstaller});
    EXPECT_EQ(build.exitCode, 0) << build.err;
    const ToolRun zip =
        RunProgram("/usr/bin/zip", {"-q", "VL2208SL.ZIP", "VL2208SL.EXE"}, {}, r->folder.path());
    EXPECT_EQ(zip.exitCode, 0) << zip.err;
    r->archive = r->folder.path() + "/VL2208SL.ZIP";
    const ToolRun stamp = RunReleaseTool({"stamp", r->archive});
    EXPECT_EQ(stamp.exitCode, 0) << stamp.err;
    return r;
  }();
  return *made;
}

void CopyInto(const DosSession& dos, const std::string& host, const std::string& relative) {
  dos.Write(relative, Text(ReadHostFile(host)));
}

// The release and its stamped archive in a folder of C:, by default C:\INSTALL, where a user
// unpacked the distribution.
void PutRelease(const DosSession& dos, const DosRelease& r, const std::string& folder = "INSTALL",
                bool withArchive = true) {
  CopyInto(dos, r.release, folder + "/VL2208SL.EXE");
  if (withArchive) CopyInto(dos, r.archive, folder + "/VL2208SL.ZIP");
}

// KEYFEED in C:\ and its key script (ParseKeys's notation) in C:\KEYS.BIN.
void PutKeys(const DosSession& dos, const std::string& keys) {
  dos.CopyProgram("KEYFEED.COM");
  dos.WriteKeyScript("KEYS.BIN", keys);
}

// The batch of a run typed by KEYFEED (PutKeys): the lines given first, then KEYFEED, the release
// started in C:\<folder>, its ERRORLEVEL into C:\EL.TXT, the screen into C:\SCREEN.BIN when
// asked for (SCRDUMP.COM copied), and KEYFEED's trace into C:\TRACE.TXT.
constexpr bool kDumpScreen = true;
std::vector<std::string> KeyedBatch(const std::string& folder = "INSTALL",
                                    const std::vector<std::string>& first = {},
                                    bool dumpScreen = false) {
  std::vector<std::string> batch = first;
  batch.insert(batch.end(), {"C:\\KEYFEED C:\\KEYS.BIN", "cd \\" + folder, "VL2208SL",
                             RecordErrorlevel("C:\\EL.TXT")});
  if (dumpScreen) batch.push_back("C:\\SCRDUMP C:\\SCREEN.BIN");
  batch.push_back("C:\\KEYFEED /DUMP C:\\TRACE.TXT");
  return batch;
}

// Every product file in the folder of C:, each holding what the release's product does.
void ExpectProductIn(const DosSession& dos, const DosRelease& r, const std::string& folder) {
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = folder + "/" + BuiltInFileName(entry);
    ASSERT_TRUE(dos.Exists(name)) << name;
    EXPECT_TRUE(dos.Read(name) == r.Expected(entry)) << name << " differs from the product";
  }
}

// Row text of a screen, with trailing blanks cut, that begins with the text.
bool HasRowStartingWith(const ScreenDump& screen, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (screen.TrimmedRow(row).rfind(text, 0) == 0) return true;
  return false;
}

// The index of the first call in the trace from index from on that matches, or -1.
int FindCall(const DosTrace& trace, const std::string& function, const std::string& arguments,
             size_t from = 0) {
  for (size_t i = from; i < trace.calls.size(); ++i)
    if (trace.calls[i].function == function && trace.calls[i].arguments == arguments)
      return static_cast<int>(i);
  return -1;
}

// The index of the first creation of a file of that name (with or without a folder before it)
// in the trace from index from on, or -1.
int FindCreate(const DosTrace& trace, const std::string& name, size_t from = 0) {
  for (size_t i = from; i < trace.calls.size(); ++i) {
    const std::string& arguments = trace.calls[i].arguments;
    const std::string file = arguments.substr(0, arguments.find(' '));
    const size_t slash = file.rfind('\\');
    if (trace.calls[i].function == "3C" &&
        (slash == std::string::npos ? file : file.substr(slash + 1)) == name)
      return static_cast<int>(i);
  }
  return -1;
}

// The index of the first start of the program (4B), named as DOSBox's shell names it or with the
// folder FreeCom puts before it, or -1.
int FindExec(const DosTrace& trace, const std::string& program) {
  for (size_t i = 0; i < trace.calls.size(); ++i) {
    const std::string& arguments = trace.calls[i].arguments;
    if (trace.calls[i].function == "4B" &&
        (arguments == program || arguments.ends_with("\\" + program)))
      return static_cast<int>(i);
  }
  return -1;
}

// The vectors that the calls at indexes first to last - 1 set (function 25h), in order and
// separated by blanks ("1B 23 24"); other calls in between are left out.
std::string VectorsSet(const DosTrace& trace, int first, int last) {
  std::string vectors;
  for (int i = std::max(first, 0); i < last && i < static_cast<int>(trace.calls.size()); ++i) {
    if (trace.calls[i].function != "25") continue;
    if (!vectors.empty()) vectors += ' ';
    vectors += trace.calls[i].arguments;
  }
  return vectors;
}

// The console's vectors, Ctrl-Break (1Bh), Ctrl-C (23h) and critical error (24h), as the
// installer takes them over and gives them back.
constexpr char kConsoleVectors[] = "1B 23 24";

TEST(DosInstallerFile, FitsTheReleaseLayout) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBox, kDosInstaller);
  const std::vector<uint8_t> exe = ReadHostFile(kDosInstaller);
  ASSERT_GE(exe.size(), 32u);
  EXPECT_EQ(exe[0], 'M');
  EXPECT_EQ(exe[1], 'Z');
  // The header's page count and last-page length give the file's own length, and it carries no
  // relocations.
  const size_t pages = exe[4] | exe[5] << 8, lastPage = exe[2] | exe[3] << 8;
  EXPECT_EQ((pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage), exe.size());
  EXPECT_EQ(exe[6] | exe[7] << 8, 0);
  EXPECT_LE(exe.size(), static_cast<size_t>(kMaxExecutableLength));
  EXPECT_GE(exe.size(), static_cast<size_t>(kMinExecutableLength));
  // Minimum and maximum extra memory are the same: the program asks for nothing beyond itself.
  EXPECT_EQ(exe[10] | exe[11] << 8, exe[12] | exe[13] << 8);
}

// Every refusal of the start-up, in one DOSBox run: the line on the screen and exit code 200.
TEST_P(DosInstaller, RefusalsShowTheirLineAndEndWith200) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r, "A", false);
  // The installer alone is shorter than the header area.
  CopyInto(dos, kDosInstaller, "B/VL2208SL.EXE");
  // A release one byte longer than its table of contents says.
  dos.Write("C/VL2208SL.EXE", Text(ReadHostFile(r.release)) + "x");
  // A drive with 1 MB free cannot take the 2.1 MB of the product.
  PutRelease(dos, r, "SPACE", false);
  dos.CopyProgram("SCRDUMP.COM");

  struct Case {
    std::string name, directory, command, line;
  } cases[] = {
      {"parameters", "C:\\A", "VL2208SL.EXE /Q", "No parameters are applicable"},
      {"empty", "C:\\B", "VL2208SL.EXE", "Release file empty"},
      {"invalid", "C:\\C", "VL2208SL.EXE", "Release file invalid"},
      {"space", "D:\\", "VL2208SL.EXE", "Insufficient disk space, an additional "},
  };
  DosRunOptions options = Options();
  options.driveD = "SPACE";
  options.driveDFreeMegabytes = 1;
  std::vector<std::string> batch;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    batch.push_back(Cls());
    batch.push_back(cases[i].directory.substr(0, 2));
    batch.push_back("cd " + cases[i].directory.substr(2));
    batch.push_back(cases[i].command);
    batch.push_back(RecordErrorlevel("C:\\EL" + n + ".TXT"));
    batch.push_back("C:\\SCRDUMP C:\\SCR" + n + ".BIN");
    batch.push_back("c:");
  }
  const DosRun run = dos.Run(batch, options);
  ASSERT_TRUE(run.endedInTime) << run.log;

  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string n = std::to_string(i);
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL" + n + ".TXT")), 200);
    ScreenDump screen;
    std::string error;
    ASSERT_TRUE(ReadScreen(dos.Path("SCR" + n + ".BIN"), screen, &error)) << error;
    EXPECT_TRUE(HasRowStartingWith(screen, cases[i].line)) << screen.Picture();
  }
  // The space refusal names a whole number of kilobytes.
  ScreenDump space;
  ASSERT_TRUE(ReadScreen(dos.Path("SCR3.BIN"), space));
  int row = 0;
  ASSERT_TRUE(space.Find("Insufficient disk space", &row));
  const std::string line = space.TrimmedRow(row);
  const std::string tail = "k is required.";
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  // Nothing was extracted anywhere.
  EXPECT_FALSE(dos.Exists("SPACE/VL.EXE"));
  EXPECT_FALSE(dos.Exists("A/VL.EXE"));
}

// The command tail: blanks alone after the name (a line that ends in blanks) are no parameters,
// and the installer starts; a parameter written right after the name, with no blank between, is
// one all the same. A command interpreter may cut the blanks at the end of a batch line before
// it builds the tail, so RUNTAIL passes the tails of blanks, tabs and words byte for byte.
TEST_P(DosInstaller, BlanksAfterTheNameStartItAndASwitchRightAfterTheNameIsRefused) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  dos.CopyProgram("RUNTAIL.COM");
  const std::string cancelled = "Velomar installation cancelled.";
  const std::string refused = "No parameters are applicable";
  const struct {
    const char* name;
    const char* command;  // a batch line, or nullptr: the installer run by RUNTAIL with the tail
    std::string tail;
    int exitCode;
    const std::string& line;
  } cases[] = {
      {"blanks", "VL2208SL   ", "", 0, cancelled},
      {"a switch", "VL2208SL/X", "", 200, refused},
      {"a switch after the extension", "VL2208SL.EXE/X", "", 200, refused},
      {"a tail of three blanks", nullptr, "   ", 0, cancelled},
      {"a tail of blanks and tabs", nullptr, " \t \t", 0, cancelled},
      {"a tail of a word between blanks", nullptr, "  X  ", 200, refused},
  };
  // Each run that starts: the title, then Esc at the terms, which cancels.
  std::string keys;
  std::vector<std::string> batch = {"C:\\KEYFEED C:\\KEYS.BIN", "cd \\INSTALL"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    if (cases[i].exitCode == 0) keys += "{Enter}{Esc}";
    const std::string tailFile = "TAIL" + n + ".TXT";
    if (cases[i].command == nullptr) dos.Write(tailFile, cases[i].tail);
    const std::string command = cases[i].command != nullptr
                                    ? cases[i].command
                                    : "C:\\RUNTAIL C:\\" + tailFile + " VL2208SL.EXE";
    batch.insert(batch.end(), {Cls(), command, RecordErrorlevel("C:\\EL" + n + ".TXT"),
                               "C:\\SCRDUMP C:\\SCR" + n + ".BIN"});
  }
  PutKeys(dos, keys);
  const DosRun run = dos.Run(batch, Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string n = std::to_string(i);
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL" + n + ".TXT")), cases[i].exitCode);
    ScreenDump screen;
    std::string error;
    ASSERT_TRUE(ReadScreen(dos.Path("SCR" + n + ".BIN"), screen, &error)) << error;
    // The last row that holds it: without a CLS between the runs, earlier lines stay above.
    int row = 24;
    while (row >= 0 && screen.TrimmedRow(row) != cases[i].line) --row;
    ASSERT_GE(row, 0) << screen.Picture();
    // The BIOS cursor waits on the line after the installer's last one, where DOS goes on.
    EXPECT_EQ(screen.cursorRow, row + 1) << screen.Picture();
    EXPECT_EQ(screen.cursorColumn, 0);
  }
  EXPECT_FALSE(dos.Exists("VELOMAR/VL.EXE"));
}

// The BIOS cursor, where DOS and the display show it, stands on the field's edit position while
// the user types in the directory fields (row 17, from column 12): at entry, after typed
// characters and after Home, End and Left, in the release prompt (which holds C:\INSTALL) and
// in the install prompt (empty). KEYFEED notes it each time the installer asks for a key.
TEST_P(DosInstaller, TheBiosCursorStandsAtTheEditPositionInTheDirectoryFields) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  DosSession dos;
  PutRelease(dos, Release());
  const struct {
    const char* keys;  // typed before the note
    const char* cursor;
  } steps[] = {
      // The release prompt.
      {"", "17 12"},
      {"C:", "17 14"},
      {"{End}", "17 22"},
      {"{Left}", "17 21"},
      {"{Home}", "17 12"},
      // Esc goes on to the install prompt.
      {"{Esc}", "17 12"},
      {"C:\\VEL", "17 18"},
      {"{Left}{Left}", "17 16"},
      {"{End}", "17 18"},
      {"{Home}", "17 12"},
  };
  std::string keys = "{Enter}agree{Enter}";
  std::vector<std::string> expected;
  for (const auto& step : steps) {
    keys += std::string(step.keys) + "{NoteCursor}";
    expected.push_back(step.cursor);
  }
  PutKeys(dos, keys + "{Esc}");  // which cancels
  const DosRun run = dos.Run(KeyedBatch(), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_EQ(trace.keysLeft, 0) << trace.Text();
  std::vector<std::string> noted;
  for (const DosCall& call : trace.calls)
    if (call.function == "10") noted.push_back(call.arguments);
  EXPECT_EQ(noted, expected) << trace.Text();
}

// The text goes to the video memory of the display the BIOS reports: B000h on a monochrome
// adapter (video mode 7), B800h on the others; SCRDUMP reads the one of the current mode.
TEST_P(DosInstaller, WritesToTheVideoMemoryOfEachDisplay) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  for (const char* machine : {"hercules", "cga", "ega", "svga_s3"}) {
    if (!DosDisplayAvailable(emulator(), machine)) continue;
    SCOPED_TRACE(machine);
    DosSession dos;
    CopyInto(dos, Release().release, "VL2208SL.EXE");
    dos.CopyProgram("SCRDUMP.COM");
    DosRunOptions options = Options();
    options.display = machine;
    const DosRun run =
        dos.Run({Cls(), "VL2208SL.EXE X", RecordErrorlevel("C:\\EL.TXT"), "SCRDUMP C:\\SCREEN.BIN"},
                options);
    ASSERT_TRUE(run.endedInTime) << run.log;
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 200);
    ScreenDump screen;
    std::string error;
    ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen, &error)) << error;
    EXPECT_TRUE(HasRowStartingWith(screen, "No parameters are applicable")) << screen.Picture();
  }
}

// A fresh install typed by a person: title, terms, the integrity test of the stamped archive,
// the install directory. The files come out whole, the directories are remembered, and the keys
// the installer leaves in the keyboard buffer start the product from COMMAND.COM.
TEST_P(DosInstaller, FreshInstallFromTheKeyboard) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  PutKeys(dos, "{Enter}agree{Enter}{F10}C:\\VELOMAR{F10}");

  DosRunOptions options = Options();
  options.exitAfterBatch = false;  // COMMAND.COM reads "VL" and Enter; the stand-in types EXIT
  const DosRun run = dos.Run(KeyedBatch("INSTALL", {}, kDumpScreen), options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);

  ExpectProductIn(dos, r, "VELOMAR");
  EXPECT_EQ(dos.Read("VELOMAR/VELOMAR.INS"), "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  EXPECT_TRUE(dos.Exists("INSTALL/VL2208SL.EXE"));  // a release elsewhere stays
  // COMMAND.COM ran the product in the install directory once the installer had ended.
  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")), std::vector<std::string>{"VL"});

  ScreenDump screen;
  std::string error;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen, &error)) << error;
  EXPECT_TRUE(screen.Contains("INSTALLATION PROGRESS")) << screen.Picture();
  EXPECT_TRUE(screen.Contains("The software is being installed.")) << screen.Picture();

  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_EQ(trace.keysLeft, 0) << trace.Text();
  // The release and the archive are opened for reading only, each file is created with the
  // archive attribute, nothing is started through COMSPEC, and the installer ends with 0.
  EXPECT_GE(FindCall(trace, "3D", "C:\\INSTALL\\VL2208SL.EXE 40"), 0) << trace.Text();
  EXPECT_GE(FindCall(trace, "3D", "C:\\INSTALL\\VL2208SL.ZIP 40"), 0) << trace.Text();
  // Each file is created with the archive attribute, given the release's date and time through
  // the handle that wrote it (DOSBox 0.74 accepts the call but keeps the host file's own time, so
  // the trace is where the stamp shows), committed to the disk and closed, never opened again.
  // The program comes out under its pending name and takes its own once the last file is out.
  int lastStamp = -1;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = entry == 1 ? kPendingProgramName : BuiltInFileName(entry);
    const int created = FindCall(trace, "3C", name + " 20");
    ASSERT_GE(created, 0) << name << "\n" << trace.Text();
    const std::string& handle = trace.calls[created].result;
    const int stamped =
        FindCall(trace, "57", handle + " 1CDA A000", static_cast<size_t>(created + 1));
    EXPECT_GT(stamped, created) << name << "\n" << trace.Text();
    const int committed = FindCall(trace, "68", handle, static_cast<size_t>(stamped));
    EXPECT_GT(committed, stamped) << name << "\n" << trace.Text();
    const int closed = FindCall(trace, "3E", handle, static_cast<size_t>(created + 1));
    EXPECT_GT(closed, committed) << name << "\n" << trace.Text();
    EXPECT_LT(FindCall(trace, "3D", name + " 42"), 0) << name << "\n" << trace.Text();
    lastStamp = stamped;
  }
  const int inPlace = FindCall(trace, "56", std::string(kPendingProgramName) + " VL.EXE");
  EXPECT_GT(inPlace, lastStamp) << trace.Text();
  // The mark of an installation under way stands from before the first file until the end.
  const int marked = FindCreate(trace, "VLINSTAL.$$$");
  EXPECT_GE(marked, 0) << trace.Text();
  EXPECT_LT(marked, FindCreate(trace, kPendingProgramName)) << trace.Text();
  const int unmarked = FindCall(trace, "41", "VLINSTAL.$$$", static_cast<size_t>(inPlace));
  EXPECT_GT(unmarked, inPlace) << trace.Text();
  EXPECT_GT(FindCall(trace, "0D", "", static_cast<size_t>(unmarked)), unmarked)
      << "the installation is on the disk before the final screen\n"
      << trace.Text();
  EXPECT_FALSE(dos.Exists("VELOMAR/VLINSTAL.$$$"));
  // Where the files come back with DOS's dates, the stamp shows on them too.
  if (DosKeepsFileDates(emulator())) {
    for (int entry = 1; entry <= kEntryCount; ++entry)
      EXPECT_EQ(DosStampOf(dos.Path(std::string("VELOMAR/") + BuiltInFileName(entry))), "1CDA A000")
          << BuiltInFileName(entry);
  }
  int shells = 0;
  for (const DosCall& call : trace.calls)
    shells += call.function == "4B" && call.arguments.find("COMMAND") != std::string::npos;
  EXPECT_EQ(shells, 0) << trace.Text();
  EXPECT_GE(FindCall(trace, "4C", "0"), 0) << trace.Text();
}

// An install directory on another drive than the one the installer started from: the drive is
// selected before the directory, so every file lands on D:, and the product starts there.
TEST_P(DosInstaller, FreshInstallOnAnotherDrive) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  // A file in the folder: DOSBox-X takes no folder without files into the emulator.
  dos.Write("DDRIVE/DRIVE-D.TXT", "drive D\r\n");
  PutKeys(dos, "{Enter}agree{Enter}{Esc}D:\\VELOMAR{F10}");

  DosRunOptions options = Options();
  options.driveD = "DDRIVE";
  options.driveDFreeMegabytes = 8;
  options.exitAfterBatch = false;  // COMMAND.COM reads "VL" and Enter; the stand-in types EXIT
  const DosRun run = dos.Run(KeyedBatch(), options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);

  ExpectProductIn(dos, r, "DDRIVE/VELOMAR");
  EXPECT_EQ(dos.Read("DDRIVE/VELOMAR/VELOMAR.INS"), "C:\\INSTALL\r\nD:\\VELOMAR\r\n");
  EXPECT_FALSE(dos.Exists("VELOMAR"));
  for (int entry = 1; entry <= kEntryCount; ++entry)
    EXPECT_FALSE(dos.Exists(std::string("INSTALL/") + BuiltInFileName(entry)))
        << BuiltInFileName(entry) << " landed on C:";
  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")), std::vector<std::string>{"VL"});
}

// Ctrl-Break leaves a 0000h word in the BIOS buffer. Read by function 07h it would be the 0 of an
// extended key, and the next key's character its scan code: the "a" of "agree" lost, or F10
// typed as "D". The installer drops such a word, so every key after one arrives whole.
TEST_P(DosInstaller, CtrlBreakLeavesNoKeyAndIsHandled) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  PutKeys(dos, "{Enter}{0x0000}agree{Enter}{Esc}C:\\VELOMAR{0x0000}{0x0000}{F10}");

  const DosRun run = dos.Run(KeyedBatch(), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  EXPECT_EQ(dos.Read("INSTALL/VELOMAR.INS"), "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  ExpectProductIn(dos, r, "VELOMAR");
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_EQ(trace.keysLeft, 0) << trace.Text();
  // Nor does a break end the run: the installer's first calls set handlers of its own for
  // Ctrl-Break, Ctrl-C and critical errors, and its last ones before the end put the vectors
  // back. DOSBox 0.74 never acts on a break, so only the calls can be seen here.
  const int started = FindExec(trace, "VL2208SL.EXE");
  ASSERT_GE(started, 0) << trace.Text();
  ASSERT_GT(trace.calls.size(), static_cast<size_t>(started + 4)) << trace.Text();
  EXPECT_EQ(VectorsSet(trace, started + 1, started + 4), kConsoleVectors) << trace.Text();
  EXPECT_EQ(trace.calls[started + 4].function, "3D") << trace.Text();
  const int ended = FindCall(trace, "4C", "0", static_cast<size_t>(started));
  ASSERT_GT(ended, started + 4) << trace.Text();
  EXPECT_EQ(VectorsSet(trace, ended - 3, ended), kConsoleVectors) << trace.Text();
  EXPECT_EQ(VectorsSet(trace, started + 4, ended - 3), "") << trace.Text();
}

// The integrity test of the MS-DOS build finds one changed byte of the archive, one that a
// stream leaves out: the failure screen ignores the directory typed at it, F10 goes on, and Esc
// at the install directory's prompt cancels, so nothing is probed, made or extracted. Had the
// test passed, the typed directory would have been made and the release installed into it.
TEST_P(DosInstaller, ChangedArchiveFailsTheIntegrityTest) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  std::string archive = Text(ReadHostFile(r.archive));
  const size_t changed = 2 * 16384 + 255;  // the last of 256 bytes, left out by one stream
  ASSERT_GT(archive.size(), changed + 70);
  archive[changed] = static_cast<char>(archive[changed] ^ 0x20);
  DosSession dos;
  PutRelease(dos, r, "INSTALL", false);
  dos.Write("INSTALL/VL2208SL.ZIP", archive);
  PutKeys(dos, "{Enter}agree{Enter}{F10}C:\\X{F10}{Esc}");

  const DosRun run = dos.Run(KeyedBatch(), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_EQ(trace.keysLeft, 0) << trace.Text();
  EXPECT_GE(FindCall(trace, "3D", "C:\\INSTALL\\VL2208SL.ZIP 40"), 0) << trace.Text();
  EXPECT_FALSE(dos.Exists("X"));
  for (const DosCall& call : trace.calls) EXPECT_NE(call.function, "3C") << trace.Text();
}

// An upgrade of an installation that holds the release itself: the old configuration is
// exported by the old VL and backed up by PKZIP, both started through COMSPEC; replaced and stale
// files go; the release file is closed before its own name is deleted.
TEST_P(DosInstaller, UpgradeExportsBacksUpAndRemovesTheRelease) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r, "VELOMAR");
  dos.CopyProgram("STANDIN.COM", "VELOMAR/VL.EXE");  // the old product
  dos.Write("VELOMAR/VELOMAR.INS", "C:\\VELOMAR\r\nC:\\VELOMAR\r\n");
  dos.Write("VELOMAR/VLMAILER.EXE", "old mailer");    // replaced by the upgrade
  dos.Write("VELOMAR/DATABASE.DAT", "old database");  // stale after it
  dos.Write("VELOMAR/MODEM.DSI", "modem settings");
  dos.Write("VELOMAR/OLD-CFG.ZIP", "an earlier backup");  // set aside while PKZIP runs
  dos.MakeDir("TOOLS");
  dos.CopyProgram("STANDIN.COM", "TOOLS/PKZIP.EXE");
  dos.CopyProgram("SCRDUMP.COM");
  // Both prompts show the remembered directory: F10 takes it.
  PutKeys(dos, "{Enter}agree{Enter}{F10}{F10}");

  const DosRun run = dos.Run(
      KeyedBatch("VELOMAR", {"set PATH=" + ShellFolder() + ";C:\\TOOLS"}, kDumpScreen), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);

  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")),
            (std::vector<std::string>{"VL EXPORT VELOMAR.AUT", "PKZIP OLD-CFG.ZIP *.AUT *.DSI"}));
  EXPECT_EQ(TextLines(dos.Read("VELOMAR/VELOMAR.AUT")), std::vector<std::string>{"exported"});
  // The backup holds what the patterns found: the export, then the settings.
  EXPECT_EQ(TextLines(dos.Read("VELOMAR/OLD-CFG.ZIP")),
            (std::vector<std::string>{"zip", "exported", "modem settings"}));
  EXPECT_FALSE(dos.Exists("VELOMAR/OLD-CFG.$$$"));
  EXPECT_FALSE(dos.Exists("VELOMAR/VLMAILER.EXE"));
  EXPECT_FALSE(dos.Exists("VELOMAR/DATABASE.DAT"));
  EXPECT_FALSE(dos.Exists("VELOMAR/VL2208SL.EXE"));
  EXPECT_TRUE(dos.Exists("VELOMAR/MODEM.DSI"));
  ExpectProductIn(dos, r, "VELOMAR");

  ScreenDump screen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen));
  EXPECT_TRUE(screen.Contains(kUpgradeDone)) << screen.Picture();

  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_EQ(trace.keysLeft, 0) << trace.Text();
  const std::string shell = DosShell(emulator());
  const int exportRun = FindCall(trace, "4B", shell + " /c VL EXPORT VELOMAR.AUT >NUL");
  const int backupRun = FindCall(trace, "4B", shell + " /c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL");
  ASSERT_GE(exportRun, 0) << trace.Text();
  ASSERT_GT(backupRun, exportRun) << trace.Text();
  // Each program gets the console back as the user left it: the installer's handlers are put
  // back just before it starts and taken again just after it ends.
  for (const int run : {exportRun, backupRun}) {
    ASSERT_GE(run, 3) << trace.Text();
    EXPECT_EQ(VectorsSet(trace, run - 3, run), kConsoleVectors) << trace.Text();
    EXPECT_EQ(trace.calls[run - 3].function, "25") << trace.Text();
    const int back = FindCall(trace, "25", "1B", static_cast<size_t>(run));
    ASSERT_GT(back, run) << trace.Text();
    EXPECT_EQ(VectorsSet(trace, back, back + 3), kConsoleVectors) << trace.Text();
  }
  // The earlier backup waits under a name of its own while PKZIP runs, and goes once a new one
  // is there.
  const int setAside =
      FindCall(trace, "56", "OLD-CFG.ZIP OLD-CFG.$$$", static_cast<size_t>(exportRun));
  EXPECT_GT(setAside, exportRun) << trace.Text();
  EXPECT_LT(setAside, backupRun) << trace.Text();
  EXPECT_GT(FindCall(trace, "41", "OLD-CFG.$$$", static_cast<size_t>(backupRun)), backupRun)
      << trace.Text();

  // The old program, the mark of an installation, goes after the other replaced files, and the
  // removal is on the disk before extraction reuses its room; the backup is, before removal.
  const int mailerGone = FindCall(trace, "41", "VLMAILER.EXE", static_cast<size_t>(backupRun));
  const int programGone = FindCall(trace, "41", "VL.EXE", static_cast<size_t>(backupRun));
  const int firstCreate = FindCreate(trace, kPendingProgramName);
  ASSERT_GT(mailerGone, backupRun) << trace.Text();
  EXPECT_GT(programGone, mailerGone) << trace.Text();
  const int backupOnDisk = FindCall(trace, "0D", "", static_cast<size_t>(backupRun));
  EXPECT_GT(backupOnDisk, backupRun) << trace.Text();
  EXPECT_LT(backupOnDisk, mailerGone) << trace.Text();
  const int removalOnDisk = FindCall(trace, "0D", "", static_cast<size_t>(programGone));
  EXPECT_GT(removalOnDisk, programGone) << trace.Text();
  EXPECT_LT(removalOnDisk, firstCreate) << trace.Text();
  // The remembered directories stand as the prompts took them: the file is not written again.
  EXPECT_EQ(FindCreate(trace, "VELOMAR.IN$"), -1) << trace.Text();
  EXPECT_EQ(FindCreate(trace, "VELOMAR.INS"), -1) << trace.Text();

  // The release's handle, from the installer's own open of its file.
  const int open = FindCall(trace, "3D", "C:\\VELOMAR\\VL2208SL.EXE 40");
  ASSERT_GE(open, 0) << trace.Text();
  const std::string handle = trace.calls[open].result;
  const int removal = FindCall(trace, "41", "VL2208SL.EXE");
  ASSERT_GT(removal, backupRun) << trace.Text();
  EXPECT_EQ(trace.calls[removal].result, "0") << trace.Text();
  // Only the installer runs after the backup: its close of that handle comes before the delete.
  const int close = FindCall(trace, "3E", handle, static_cast<size_t>(backupRun));
  EXPECT_GT(close, backupRun) << trace.Text();
  EXPECT_LT(close, removal) << trace.Text();
}

// What a power cut or a bad disk leaves of the old program, a file of zeros or a program cut
// short, is not run by the export, where it would crash or hang the machine; the backup and
// the upgrade go on.
void ExpectUpgradeOverDamagedProgram(const DosInstaller& test, const std::string& program) {
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r, "VELOMAR");
  dos.Write("VELOMAR/VL.EXE", program);
  dos.Write("VELOMAR/VELOMAR.INS", "C:\\VELOMAR\r\nC:\\VELOMAR\r\n");
  dos.MakeDir("TOOLS");
  dos.CopyProgram("STANDIN.COM", "TOOLS/PKZIP.EXE");
  PutKeys(dos, "{Enter}agree{Enter}{F10}{F10}");

  const DosRun run = dos.Run(
      KeyedBatch("VELOMAR", {"set PATH=" + test.ShellFolder() + ";C:\\TOOLS"}), test.Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")),
            std::vector<std::string>{"PKZIP OLD-CFG.ZIP *.AUT *.DSI"});
  ExpectProductIn(dos, r, "VELOMAR");
}

TEST_P(DosInstaller, AnUpgradeRunsNoProgramOfZeros) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  ExpectUpgradeOverDamagedProgram(*this, std::string(4096, '\0'));
}

TEST_P(DosInstaller, AnUpgradeRunsNoProgramCutShort) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  // An MZ header that asks for 40 pages of 512 bytes, in a file of one page.
  std::string cutShort(512, '\x90');
  cutShort.replace(0, 10, std::string("MZ\0\0\x28\0\0\0\x02\0", 10));
  ExpectUpgradeOverDamagedProgram(*this, cutShort);
}

// The sample release of the demos and the browser page (velomar-sample release --dos), whose
// VL.EXE is the sample's own MS-DOS program.
struct SampleDosRelease {
  TempFolder folder;
  SampleRelease sample;
};

const SampleDosRelease& SampleDos() {
  static SampleDosRelease* made = [] {
    auto* r = new SampleDosRelease;
    r->sample.productDir = r->folder.path() + "/product";
    r->sample.releaseDir = r->folder.path();
    r->sample.exe = kDosInstaller;
    r->sample.archive = true;
    EXPECT_TRUE(MakeTestRelease(r->sample));
    return r;
  }();
  return *made;
}

// The sample release and its stamped archive in C:\INSTALL, as PutRelease puts the tests' own.
void PutSampleRelease(const DosSession& dos, const SampleDosRelease& r) {
  CopyInto(dos, SampleReleasePath(r.sample), "INSTALL/VL2208SL.EXE");
  CopyInto(dos, SampleArchivePath(r.sample), "INSTALL/VL2208SL.ZIP");
}

constexpr char kSampleSaysWhat[] =
    "This is the sample product of the Velomar 2208 demos, not the real Velomar.";

// The sample product installed fresh and started: COMMAND.COM starts its VL from the keys the
// installer leaves, and VL says what it is.
TEST_P(DosInstaller, TheSampleProductStartsAfterAFreshInstall) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const SampleDosRelease& r = SampleDos();
  const std::string program = Text(ReadHostFile(r.sample.productDir + "/VL.EXE"));
  DosSession dos;
  PutSampleRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  // What COMMAND.COM reads after the keys the installer leaves: the screen, then EXIT. DOSBox-X's
  // shell drops keys typed after a program started from its prompt; its runner types the EXIT
  // and gives the last screen. Esc at the release's prompt: no integrity test.
  const bool dosBoxX = emulator() == DosEmulator::kDosBoxXWasm;
  PutKeys(dos, std::string("{Enter}agree{Enter}{Esc}C:\\VELOMAR{F10}") +
                   (dosBoxX ? "" : "C:\\SCRDUMP C:\\HANDOFF.BIN{Enter}exit{Enter}"));
  DosRunOptions options = Options();
  options.exitAfterBatch = false;
  const DosRun run = dos.Run(KeyedBatch(), options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  EXPECT_TRUE(dos.Read("VELOMAR/VL.EXE") == program);
  // The rows of the screen, blanks at their ends cut.
  std::vector<std::string> handOff;
  if (dosBoxX) {
    std::istringstream rows(run.screenText);
    for (std::string row; std::getline(rows, row);)
      handOff.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  } else {
    ScreenDump screen;
    std::string error;
    ASSERT_TRUE(ReadScreen(dos.Path("HANDOFF.BIN"), screen, &error)) << error;
    for (int row = 0; row < 25; ++row) handOff.push_back(screen.TrimmedRow(row));
  }
  std::string shown;
  for (const std::string& row : handOff) shown += row + "\n";
  const auto started = std::find(handOff.begin(), handOff.end(), "C:\\VELOMAR>VL");
  ASSERT_NE(started, handOff.end()) << shown;
  ASSERT_NE(started + 1, handOff.end()) << shown;
  EXPECT_EQ(started[1], kSampleSaysWhat) << shown;
  EXPECT_FALSE(dos.Exists("VELOMAR/VELOMAR.AUT")) << "a fresh install exports nothing";
}

// The sample's VL run from a batch, plain and with bad arguments, answers as a program does: its
// line and its ERRORLEVEL (output into C:\OUTn.TXT, ERRORLEVEL into C:\ELn.TXT).
TEST_P(DosInstaller, TheSampleProductAnswersAsAProgram) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const SampleDosRelease& r = SampleDos();
  DosSession dos;
  CopyInto(dos, r.sample.productDir + "/VL.EXE", "VELOMAR/VL.EXE");
  const struct {
    std::string arguments, line;
    int errorlevel;
  } runs[] = {
      {"", kSampleSaysWhat, 0},
      {" EXPORT", "Usage: VL [EXPORT file]", 1},
      {" EXPORT A.AUT B", "Usage: VL [EXPORT file]", 1},
      {" EXPORT \\NONE\\A.AUT", "The export file cannot be written.", 2},
  };
  std::vector<std::string> batch = {"cd \\VELOMAR"};
  for (size_t i = 0; i < std::size(runs); ++i) {
    batch.push_back("VL" + runs[i].arguments + " >C:\\OUT" + std::to_string(i) + ".TXT");
    batch.push_back(RecordErrorlevel("C:\\EL" + std::to_string(i) + ".TXT"));
  }
  const DosRun run = dos.Run(batch, Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE("VL" + runs[i].arguments);
    EXPECT_EQ(TextLines(dos.Read("OUT" + std::to_string(i) + ".TXT")),
              std::vector<std::string>{runs[i].line});
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL" + std::to_string(i) + ".TXT")), runs[i].errorlevel);
  }
  EXPECT_FALSE(dos.Exists("VELOMAR/A.AUT"));
}

// An upgrade of the installed sample product: the export runs the old VL, whose VELOMAR.AUT
// says where it came from and the backup holds.
TEST_P(DosInstaller, TheSampleProductExportsItsConfigurationOnAnUpgrade) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const SampleDosRelease& r = SampleDos();
  const std::string program = Text(ReadHostFile(r.sample.productDir + "/VL.EXE"));
  DosSession dos;
  PutSampleRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  // The sample product as a fresh install leaves it; both prompts hold the remembered
  // directories.
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = BuiltInFileName(entry);
    CopyInto(dos, r.sample.productDir + "/" + name, "VELOMAR/" + name);
  }
  dos.Write("INSTALL/VELOMAR.INS", "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  dos.MakeDir("TOOLS");
  dos.CopyProgram("STANDIN.COM", "TOOLS/PKZIP.EXE");
  PutKeys(dos, "{Enter}agree{Enter}{F10}{F10}");
  const DosRun run = dos.Run(
      KeyedBatch("INSTALL", {"set PATH=" + ShellFolder() + ";C:\\TOOLS"}, kDumpScreen), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  EXPECT_GE(FindCall(trace, "4B", DosShell(emulator()) + " /c VL EXPORT VELOMAR.AUT >NUL"), 0)
      << trace.Text();
  // The old VL wrote the export, which says where it came from, and PKZIP packed it.
  const std::vector<std::string> exported = TextLines(dos.Read("VELOMAR/VELOMAR.AUT"));
  ASSERT_GE(exported.size(), 2u) << dos.Read("VELOMAR/VELOMAR.AUT");
  EXPECT_EQ(exported[0], "; Velomar configuration, exported by VL EXPORT");
  EXPECT_EQ(exported[1],
            "; from the sample product of the Velomar 2208 demos, not a real installation");
  std::vector<std::string> backup = {"zip"};
  backup.insert(backup.end(), exported.begin(), exported.end());
  EXPECT_EQ(TextLines(dos.Read("VELOMAR/OLD-CFG.ZIP")), backup);
  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")),
            std::vector<std::string>{"PKZIP OLD-CFG.ZIP *.AUT *.DSI"});
  EXPECT_TRUE(dos.Read("VELOMAR/VL.EXE") == program);
  ScreenDump screen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen));
  EXPECT_TRUE(screen.Contains(kUpgradeDone)) << screen.Picture();
  EXPECT_FALSE(screen.Contains("Configuration exported.")) << "the export's output goes to NUL\n"
                                                           << screen.Picture();
}

// A COMSPEC too long for MS-DOS is not run cut short: its first 255 characters here name the
// shell, with blanks after it, which MS-DOS would take as the name's end.
// A request for memory that MS-DOS cannot meet ends the installer with its own line and exit
// code 200: at start-up, when too little is free beside its program for its two blocks, and
// after an upgrade's backup, when the archiver has stayed resident with all the memory that the
// installer gave back for it (MEMHOLD stands in for both). Nothing has been removed or extracted.
TEST_P(DosInstaller, AFailingMemoryRequestEndsWith200) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  {
    SCOPED_TRACE("at start-up");
    DosSession dos;
    PutRelease(dos, r);
    dos.CopyProgram("MEMHOLD.COM");
    dos.CopyProgram("SCRDUMP.COM");
    // 80 KB left: room for the program (52 KB) and the transfer buffer (16 KB), none for the
    // HeaderBlock (45 KB).
    const DosRun run = dos.Run({"C:\\MEMHOLD 80", "cd \\INSTALL", "VL2208SL",
                                RecordErrorlevel("C:\\EL.TXT"), "C:\\SCRDUMP C:\\SCREEN.BIN"},
                               Options());
    ASSERT_TRUE(run.endedInTime) << run.log;
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 200);
    ScreenDump screen;
    ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen));
    EXPECT_TRUE(HasRowStartingWith(screen, "Insufficient memory")) << screen.Picture();
    EXPECT_FALSE(dos.Exists("INSTALL/VELOMAR.INS")) << "nothing is written before a screen";
  }
  // FreeCom's own memory, given back when its COMMAND /C ends, would hold the buffer.
  if (emulator() == DosEmulator::kFreeDos) return;
  SCOPED_TRACE("after the backup");
  DosSession dos;
  PutRelease(dos, r, "VELOMAR");
  dos.CopyProgram("STANDIN.COM", "VELOMAR/VL.EXE");  // the old product
  dos.Write("VELOMAR/VELOMAR.INS", "C:\\VELOMAR\r\nC:\\VELOMAR\r\n");
  dos.MakeDir("TOOLS");
  dos.CopyProgram("MEMHOLD.COM", "TOOLS/PKZIP.EXE");  // "OLD-CFG.ZIP" reads as 0 KB left
  dos.CopyProgram("SCRDUMP.COM");
  PutKeys(dos, "{Enter}agree{Enter}{F10}{F10}");
  const DosRun run = dos.Run(
      KeyedBatch("VELOMAR", {"set PATH=" + ShellFolder() + ";C:\\TOOLS"}, kDumpScreen), Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 200);
  ScreenDump screen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen));
  EXPECT_EQ(screen.TrimmedRow(0).rfind("Insufficient memory", 0), 0u) << screen.Picture();
  EXPECT_TRUE(dos.Exists("VELOMAR/VELOMAR.AUT")) << "the export ran";
  EXPECT_TRUE(dos.Read("VELOMAR/VL.EXE") == Text(ReadHostFile(kStandIn))) << "VL.EXE was replaced";
  EXPECT_FALSE(dos.Exists("VELOMAR/VLUTIL.EXE"));
}

TEST_P(DosInstaller, AComspecTooLongToHoldRunsNothing) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r, "VELOMAR", false);
  dos.CopyProgram("STANDIN.COM", "VELOMAR/VL.EXE");
  dos.Write("VELOMAR/VELOMAR.INS", "C:\\VELOMAR\r\nC:\\VELOMAR\r\n");
  dos.Write("VELOMAR/OLD-CFG.ZIP", "an earlier backup");
  dos.MakeDir("TOOLS");
  dos.CopyProgram("STANDIN.COM", "TOOLS/PKZIP.EXE");
  PutKeys(dos, "{Enter}agree{Enter}{Esc}{F10}");
  const DosRun run =
      dos.Run(KeyedBatch("VELOMAR",
                         {"set PATH=" + ShellFolder() + ";C:\\TOOLS",
                          dos.SetVariableLine(emulator(), "COMSPEC",
                                              DosShell(emulator()) + std::string(250, ' ') + "X")}),
              Options());
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  for (const DosCall& call : trace.calls)
    EXPECT_EQ(call.arguments.find("/c "), std::string::npos) << call.line;
  EXPECT_EQ(dos.Read("RAN.LOG"), "");
  EXPECT_EQ(dos.Read("VELOMAR/OLD-CFG.ZIP"), "an earlier backup");
}

// With BREAK ON, DOS ends a program at its next call after a Ctrl-Break unless the program
// handles it (DOSBox 0.74 never acts on one): here one comes at the creation of the third product
// file, and the installation still completes, every file whole. FreeDOS with BREAK ON looks for
// a Ctrl-C in the keyboard buffer at every call, and still every scripted key arrives.
TEST_P(DosInstaller, ACtrlBreakDuringExtractionIsIgnored) {
  SKIP_UNLESS_EMULATOR(emulator(), kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  // Creations after the F10: the probe of the directory (twice: the second after it is made),
  // the remembered directories' pending file, the mark of the installation, then the product
  // files; the break comes with the second of them.
  PutKeys(dos, "{Enter}agree{Enter}{Esc}C:\\VELOMAR{BreakAtCreate:6}{F10}");
  DosRunOptions options = Options();
  options.breakOn = true;
  options.exitAfterBatch = false;  // COMMAND.COM reads "VL" and Enter; the stand-in types EXIT
  const DosRun run = dos.Run(KeyedBatch(), options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  // The break came while the product files were being made.
  int breakAt = -1;
  for (size_t i = 0; i < trace.calls.size(); ++i)
    if (trace.calls[i].function == "1B") breakAt = static_cast<int>(i);
  ASSERT_GE(breakAt, 0) << trace.Text();
  const int first = FindCreate(trace, kPendingProgramName);
  ASSERT_GE(first, 0) << trace.Text();
  EXPECT_LT(first, breakAt) << trace.Text();
  EXPECT_GT(FindCreate(trace, BuiltInFileName(kEntryCount), static_cast<size_t>(breakAt)), breakAt)
      << trace.Text();
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  ExpectProductIn(dos, r, "VELOMAR");
  EXPECT_EQ(dos.Read("VELOMAR/VELOMAR.INS"), "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  // The break key is gone from the keyboard buffer by the end, so the command interpreter reads
  // the V, L and Enter that the installer left there and starts the product.
  EXPECT_EQ(TextLines(dos.Read("RAN.LOG")), std::vector<std::string>{"VL"});
}

// A fresh install typed on the keyboard of the FreeDOS machine, each key a real key event through
// int 9h and the BIOS, once the screen shows the prompt it answers: the screens are where they
// should be for a person, and the installed files are whole.
TEST(DosInstallerOnFreeDos, FreshInstallTypedAsKeyEvents) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller);
  const DosRelease& r = Release();
  DosSession dos;
  PutRelease(dos, r);
  FreeDosOptions freeDos;
  freeDos.keySteps = {{"Press any key to begin", "{Enter}"},
                      {"Type \"AGREE\"", "agree{Enter}"},
                      {"DIRECTORY CONTAINING RELEASE", "{F10}"},
                      {"DIRECTORY TO INSTALL VELOMAR", "C:\\VELOMAR{F10}"}};
  const DosRun run =
      dos.Run({"cd \\INSTALL", "VL2208SL", RecordErrorlevel("C:\\EL.TXT")}, {freeDos});
  ASSERT_TRUE(run.endedInTime) << run.log;
  ASSERT_EQ(run.stepScreens.size(), freeDos.keySteps.size()) << run.log;
  EXPECT_TRUE(run.stepScreens[1].Contains("SOFTWARE LICENSE AGREEMENT"))
      << run.stepScreens[1].Picture();
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0) << run.screenText;
  ExpectProductIn(dos, r, "VELOMAR");
  EXPECT_EQ(dos.Read("VELOMAR/VELOMAR.INS"), "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
}

// ---- What only DOSBox-X can show: older processors ----

// The names in a host folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

DosRunOptions DosBoxXRun(const DosBoxXOptions& dosBoxX) {
  DosRunOptions options{dosBoxX};
  options.timeoutSeconds = 200;
  return options;
}

// On an 8086 or an 80286, the release and the bare installer say so in one line and end with
// exit code 200 before anything else; the batch goes on.
TEST(DosInstallerOnDosBoxX, AnOlderProcessorIsToldAndTheBatchGoesOn) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBoxXWasm, kDosInstaller);
  const DosRelease& r = Release();
  for (const char* cpu : {"8086", "286"}) {
    SCOPED_TRACE(cpu);
    DosSession dos;
    PutRelease(dos, r);
    CopyInto(dos, kDosInstaller, "VLINSTAL.EXE");
    const auto before = FolderNames(dos.Path("INSTALL"));
    DosBoxXOptions dosBoxX;
    dosBoxX.settings = std::string("[cpu]\ncore=normal\ncputype=") + cpu;
    // A key step (typing nothing) has the last screen read when the batch has ended.
    dosBoxX.keySteps = {{"80386 processor required", ""}};
    const DosRunOptions options = DosBoxXRun(dosBoxX);
    const DosRun run =
        dos.Run({"cd \\INSTALL", "VL2208SL", RecordErrorlevel("C:\\EL1.TXT"), "cd \\", "VLINSTAL",
                 RecordErrorlevel("C:\\EL2.TXT"), "echo on> C:\\NEXT.TXT"},
                options);
    ASSERT_TRUE(run.endedInTime) << run.log;
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL1.TXT")), 200);
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL2.TXT")), 200);
    EXPECT_TRUE(dos.Exists("NEXT.TXT")) << "the batch did not go on";
    EXPECT_EQ(FolderNames(dos.Path("INSTALL")), before) << "something was written";
    size_t lines = 0;
    for (size_t at = run.screenText.find("80386 processor required"); at != std::string::npos;
         at = run.screenText.find("80386 processor required", at + 1))
      ++lines;
    EXPECT_EQ(lines, 2u) << run.screenText;
  }
}

// ---- Under FreeDOS: a real kernel's break and critical-error handling ----

// The screens of the host's velomar-install on the same release file and the same keys (its key
// script: a burst a line), every wait's and the exit's.
std::vector<ScreenDump> HostScreens(const DosRelease& r, const std::string& keys) {
  TempFolder drive;
  fs::create_directories(drive.path() + "/INSTALL");
  fs::copy_file(r.release, drive.path() + "/INSTALL/VL2208SL.EXE");
  fs::copy_file(r.archive, drive.path() + "/INSTALL/VL2208SL.ZIP");
  InstallerOptions options;
  options.keys = keys;
  options.directory = drive.path() + "/INSTALL";
  options.environment = {{"VELOMAR_DRIVE_C", drive.path()},
                         {"VELOMAR_RELEASE", drive.path() + "/INSTALL/VL2208SL.EXE"},
                         {"COMSPEC", ""}};
  const InstallerRun run = RunInstaller(options);
  EXPECT_TRUE(run.screensError.empty()) << run.screensError;
  return run.screens;
}

// The characters of every cell alike, and with attributes, their attributes too (the cursor
// aside). A key step's screen is read as soon as its text shows, while the field editor may still
// be painting the field's attributes, so those screens are compared by their characters; the
// screen at the exit (SCRDUMP's) whole.
constexpr bool kWithAttributes = true;
void ExpectSameScreen(const ScreenDump& dos, const ScreenDump& host, const std::string& what,
                      bool withAttributes = false) {
  bool same = true;
  for (int row = 0; row < 25; ++row) same = same && dos.Row(row) == host.Row(row);
  EXPECT_TRUE(same) << what << ": FreeDOS shows\n"
                    << dos.Picture() << "the host shows\n"
                    << host.Picture();
  if (!withAttributes) return;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      if (dos.AttrAt(row, column) != host.AttrAt(row, column)) {
        ADD_FAILURE() << what << ": the attribute of row " << row << ", column " << column << " is "
                      << int{dos.AttrAt(row, column)} << ", the host's "
                      << int{host.AttrAt(row, column)} << "\n"
                      << dos.Picture();
        return;
      }
}

// Each step screen beside the host's first wait screen after the one before that holds the
// step's text, and the last (the exit's) beside the host's exit screen.
void ExpectHostScreens(const DosRun& run, const std::vector<DosKeyStep>& steps, size_t compared,
                       const ScreenDump& exitScreen, const std::vector<ScreenDump>& host) {
  ASSERT_GE(run.stepScreens.size(), compared) << run.log;
  size_t at = 0;
  for (size_t i = 0; i < compared; ++i) {
    while (at < host.size() &&
           !(host[at].reason == "wait" && host[at].Contains(steps[i].waitForText)))
      ++at;
    ASSERT_LT(at, host.size()) << "the host never showed \"" << steps[i].waitForText << "\"";
    ExpectSameScreen(run.stepScreens[i], host[at], "at \"" + steps[i].waitForText + "\"");
  }
  ASSERT_FALSE(host.empty());
  ASSERT_EQ(host.back().reason, "exit");
  ExpectSameScreen(exitScreen, host.back(), "at the exit", kWithAttributes);
}

// No text of DOS's own: its break echo, its critical-error prompt.
void ExpectNoDosText(const ScreenDump& screen, const std::string& what) {
  for (const char* text : {"^C", "Abort", "Retry", "Fail?", "general failure", "write-protect"})
    EXPECT_FALSE(screen.Contains(text)) << what << " shows \"" << text << "\"\n"
                                        << screen.Picture();
}

// The texts each screen waits with, drawn last on it. The title's is the banner's last line,
// which the program holds only scrambled, as this one must too.
const std::string kTitleWait = [] {
  const auto line = UnscrambleText(StoredSecondExtraLine(), BannerKey2);
  return std::string(line.Asciiz(), line.length);
}();
constexpr char kTermsWait[] = "Type \"AGREE\" if you understand";
constexpr char kReleasePromptWait[] = "C:\\INSTALL";
constexpr char kInstallPromptWait[] = "Velomar will be installed in the specified directory.";

// Ctrl-Break and Ctrl-C, with BREAK ON and OFF, at the title, at each prompt, during the integrity
// test and during extraction: the installer takes the key after each as typed, DOS writes
// nothing, every screen is the host's, and the installation completes. A Ctrl-C is a key that
// the title takes as any other and the fields ignore; a Ctrl-Break is no key at all. Each case
// is a test of its own, so that the cases run side by side.
struct BreakCase {
  const char* name;
  bool breakOn;
  const char* key;      // as the harness types it
  const char* hostKey;  // in the host's key script, where it is a key at all
};
const BreakCase kBreakCases[] = {
    {"CtrlBreak_BreakOff", false, "{Ctrl-Break}", ""},
    {"CtrlBreak_BreakOn", true, "{Ctrl-Break}", ""},
    {"CtrlC_BreakOff", false, "{Ctrl-C}", "Ctrl-C "},
    {"CtrlC_BreakOn", true, "{Ctrl-C}", "Ctrl-C "},
};
class DosInstallerBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(DosInstallerBreaks, NeitherHangNorSwallowAKeyNorShow) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller);
  const DosRelease& r = Release();
  const BreakCase& c = GetParam();
  const std::string k = c.key, h = c.hostKey;
  // A Ctrl-C typed during extraction is a key that waits in the buffer: with BREAK ON, which
  // the installer puts back as it found it, the command interpreter acts on it once the
  // installer has ended ("Terminate batch file?"), as on any Ctrl-C typed at it.
  const std::string duringExtraction = c.breakOn && !h.empty() ? "" : k + k;
  DosSession dos;
  PutRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  FreeDosOptions freeDos;
  // The integrity test and the extraction run while the keys after F10 come.
  freeDos.keySteps = {{kTitleWait, k + "{Enter}"},
                      {kTermsWait, k + "agree" + k + "{Enter}"},
                      {kReleasePromptWait, "{F10}" + k + k},
                      {kInstallPromptWait, k + "C:\\VELOMAR" + k + "{F10}" + duringExtraction},
                      {"INSTALLATION PROGRESS", duringExtraction}};
  DosRunOptions options{freeDos};
  options.breakOn = c.breakOn;
  const std::string hostKeys = h + "Enter\n" + h + "\"agree\" " + h + "Enter\nF10 " + h + h + "\n" +
                               h + "\"C:\\\\VELOMAR\" " + h + "F10\n";
  const DosRun run = dos.Run(
      {"cd \\INSTALL", "VL2208SL", RecordErrorlevel("C:\\EL.TXT"), "C:\\SCRDUMP C:\\SCREEN.BIN"},
      options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  ExpectProductIn(dos, r, "VELOMAR");
  ScreenDump exitScreen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), exitScreen));
  for (const ScreenDump& step : run.stepScreens) ExpectNoDosText(step, "a step's screen");
  ExpectNoDosText(exitScreen, "the screen at the exit");
  ExpectHostScreens(run, freeDos.keySteps, 4, exitScreen, HostScreens(r, hostKeys));
}

INSTANTIATE_TEST_SUITE_P(OnFreeDos, DosInstallerBreaks, testing::ValuesIn(kBreakCases),
                         CaseName<BreakCase>());

// A critical error comes back to the installer as the error of its DOS call, answered Fail: an
// install directory on a drive without a diskette, or on a write-protected diskette, cannot be
// created, and the installer says so in its own words; DOS's "Abort, Retry, Ignore, Fail?" never
// shows. The prompt goes on (the 2.88 MB diskette has room for the release, the empty drive no
// free space to report), and a directory on C: typed over the field installs, with the screens
// of the host, which has no drive B: at all.
struct DisketteCase {
  const char* name;
  DosFloppy floppy;
};
const DisketteCase kDisketteCases[] = {{"EmptyDrive", DosFloppy::kEmptyDrive},
                                       {"WriteProtected", DosFloppy::kWriteProtected}};
class DosInstallerCriticalErrors : public testing::TestWithParam<DisketteCase> {};

TEST_P(DosInstallerCriticalErrors, ComeBackAsTheInstallersOwnMessages) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller);
  const DosRelease& r = Release();
  const std::string failed = "ERROR: \"B:\\VELOMAR\" cannot be created";
  DosSession dos;
  PutRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  FreeDosOptions freeDos;
  freeDos.floppyB = GetParam().floppy;
  freeDos.keySteps = {{kTitleWait, "{Enter}"},
                      {kTermsWait, "agree{Enter}"},
                      {kReleasePromptWait, "{Esc}"},
                      {kInstallPromptWait, "B:\\VELOMAR{F10}"},
                      // Typed over the field from its first cell.
                      {failed, "C:\\VELOMAR{F10}"}};
  const DosRun run = dos.Run(
      {"cd \\INSTALL", "VL2208SL", RecordErrorlevel("C:\\EL.TXT"), "C:\\SCRDUMP C:\\SCREEN.BIN"},
      {freeDos});
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  ExpectProductIn(dos, r, "VELOMAR");
  EXPECT_EQ(dos.Read("VELOMAR/VELOMAR.INS"), "C:\\INSTALL\r\nC:\\VELOMAR\r\n");
  ScreenDump exitScreen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), exitScreen));
  for (const ScreenDump& step : run.stepScreens) ExpectNoDosText(step, "a step's screen");
  ExpectNoDosText(exitScreen, "the screen at the exit");
  ExpectHostScreens(run, freeDos.keySteps, freeDos.keySteps.size(), exitScreen,
                    HostScreens(r,
                                "Enter\n\"agree\" Enter\nEsc\n\"B:\\\\VELOMAR\" F10\n"
                                "\"C:\\\\VELOMAR\" F10\n"));
}

INSTANTIATE_TEST_SUITE_P(OnFreeDos, DosInstallerCriticalErrors, testing::ValuesIn(kDisketteCases),
                         CaseName<DisketteCase>());

// The installer's answer to each critical error that FreeDOS raises, as KEYFEED's trace shows
// it ("24 dd aa -> r": the allowed-actions byte that DOS gave, the one the handler was offered,
// the answer): Fail (3) where the byte allows it (bit 3), else Ignore (0), which it allows here
// (bit 5); an Abort, which is what a DOS makes of a Fail it does not allow, would end the
// installer with the console's vectors still its own. FreeDOS allows Fail for every disk error,
// so KEYFEED also offers the first of them without it, as a DOS that allows no Fail does. Either
// way the directory on drive B: cannot be created and the installation goes on into C:\VELOMAR.
struct AnswerCase {
  const char* name;
  DosFloppy floppy;
  const char* mask;  // KEYFEED's {CriticalErrorMask:hh} before the keys, or none
};
const AnswerCase kAnswerCases[] = {
    {"EmptyDrive", DosFloppy::kEmptyDrive, ""},
    {"EmptyDrive_FailNotAllowed", DosFloppy::kEmptyDrive, "{CriticalErrorMask:F7}"},
    {"WriteProtected", DosFloppy::kWriteProtected, ""},
    {"WriteProtected_FailNotAllowed", DosFloppy::kWriteProtected, "{CriticalErrorMask:F7}"},
};
class DosInstallerCriticalErrorAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(DosInstallerCriticalErrorAnswers, AreFailOrElseIgnore) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller);
  const DosRelease& r = Release();
  const AnswerCase& c = GetParam();
  DosSession dos;
  PutRelease(dos, r);
  PutKeys(dos, std::string(c.mask) + "{Enter}agree{Enter}{Esc}B:\\VELOMAR{F10}C:\\VELOMAR{F10}");
  FreeDosOptions freeDos;
  freeDos.floppyB = c.floppy;
  const DosRun run = dos.Run(KeyedBatch(), {freeDos});
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0);
  ExpectProductIn(dos, r, "VELOMAR");
  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete);
  const int started = FindExec(trace, "VL2208SL.EXE");
  const int ended = FindCall(trace, "4C", "0", static_cast<size_t>(std::max(started, 0)));
  ASSERT_GE(started, 0) << trace.Text();
  ASSERT_GT(ended, started) << trace.Text();
  int errors = 0, withoutFail = 0;
  std::string wrong;  // the entries whose answer is not the one allowed
  for (int i = started; i < ended; ++i) {
    const DosCall& call = trace.calls[i];
    if (call.function != "24") continue;
    ++errors;
    const int offered = std::stoi(call.arguments.substr(call.arguments.find(' ') + 1), nullptr, 16);
    if ((offered & 0x08) == 0) ++withoutFail;
    ASSERT_NE(offered & 0x28, 0) << "neither Fail nor Ignore allowed: " << call.line;
    if (call.result != ((offered & 0x08) != 0 ? "3" : "0")) wrong += call.line + "\n";
  }
  EXPECT_EQ(wrong, "");
  // FreeDOS allows Fail for each; with the mask, the first was offered without it, and those
  // after it with it: both answers were given.
  EXPECT_EQ(withoutFail, std::string(c.mask).empty() ? 0 : 1) << trace.Text();
  EXPECT_GT(errors, withoutFail) << trace.Text();
}

INSTANTIATE_TEST_SUITE_P(OnFreeDos, DosInstallerCriticalErrorAnswers,
                         testing::ValuesIn(kAnswerCases), CaseName<AnswerCase>());

// A sector of the release that cannot be read: FreeDOS retries, then asks the critical-error
// handler (here offering Fail, Retry and Ignore). Whatever the answer, the installer counts the
// error: the file that met it is removed and named, never left under its name with the
// release's date and bytes DOS never read, and the rest installs.
TEST(DosInstallerOnFreeDos, AFileWhoseReadMetADiskErrorIsNamedNotComplete) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller);
  const DosRelease& r = Release();
  // Where VL03.158, the largest entry, lies in the release.
  const ToolRun list = RunReleaseTool({"list", r.release});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  std::istringstream lines(list.out);
  int64_t offset = -1;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string number, name;
    int64_t size = 0, at = 0;
    if (words >> number >> name >> size >> at && name == "VL03.158") offset = at + size / 2;
  }
  ASSERT_GT(offset, 0) << list.out;

  DosSession dos;
  PutRelease(dos, r);
  dos.CopyProgram("SCRDUMP.COM");
  PutKeys(dos, "{Enter}agree{Enter}{Esc}C:\\VELOMAR{F10}");
  FreeDosOptions freeDos;
  freeDos.badSectorFile = "INSTALL/VL2208SL.EXE";
  freeDos.badSectorOffset = offset;
  const DosRun run = dos.Run(KeyedBatch("INSTALL", {}, kDumpScreen), {freeDos});
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 200);

  EXPECT_FALSE(dos.Exists("VELOMAR/VL03.158")) << "no damaged file under the product's name";
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = std::string("VELOMAR/") + BuiltInFileName(entry);
    if (entry == 5) continue;
    ASSERT_TRUE(dos.Exists(name)) << name;
    EXPECT_TRUE(dos.Read(name) == r.Expected(entry)) << name << " differs from the product";
  }
  ScreenDump screen;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen));
  EXPECT_TRUE(screen.Contains("NOT complete")) << screen.Picture();
  EXPECT_TRUE(screen.Contains("VL03.158")) << screen.Picture();
  ExpectNoDosText(screen, "the screen at the exit");
}

INSTANTIATE_TEST_SUITE_P(Emulators, DosInstaller,
                         testing::Values(DosEmulator::kDosBox, DosEmulator::kDosBoxXWasm,
                                         DosEmulator::kFreeDos),
                         DosEmulatorTestName());

}  // namespace
