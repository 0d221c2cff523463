// The DOS test tooling itself, under the real DOSBox: KEYFEED types a script into KEYPROBE
// (which flushes before every read) and traces its calls, the VL and PKZIP stand-ins,
// SCRDUMP, ERRORLEVEL records and key descriptions; the DOSBox-X runner; and the FreeDOS machine in
// QEMU with its drives, keyboard and ENVSET.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/dos_session.h"
#include "support/power_cut.h"
#include "support/release_fixture.h"

namespace fs = std::filesystem;

namespace {

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// What KEYPROBE n reports for the first n keys: all but the last read with int 21h 07h, the
// last with int 16h as a whole word.
std::vector<std::string> ProbeReport(const std::vector<uint16_t>& keys, size_t n) {
  std::vector<std::string> lines;
  for (size_t i = 0; i + 1 < n; ++i) {
    const unsigned character = keys[i] & 0xFF;
    lines.push_back(character != 0 ? "K " + Hex(character, 2) : "K 00 " + Hex(keys[i] >> 8, 2));
  }
  lines.push_back("W " + Hex(keys[n - 1], 4));
  return lines;
}

TEST(DosToolsKeys, DescriptionsGiveUsKeyboardWords) {
  const struct {
    const char* description;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"aZ", {0x1E61, 0x2C5A}},
      {"1!0)", {0x0231, 0x0221, 0x0B30, 0x0B29}},
      {" -=", {0x3920, 0x0C2D, 0x0D3D}},
      {"\\|`~", {0x2B5C, 0x2B7C, 0x2960, 0x297E}},
      {";:'\"", {0x273B, 0x273A, 0x2827, 0x2822}},
      {",./?<>", {0x332C, 0x342E, 0x352F, 0x353F, 0x333C, 0x343E}},
      {"[]}{{", {0x1A5B, 0x1B5D, 0x1B7D, 0x1A7B}},
      {"qpmQPM", {0x1071, 0x1970, 0x326D, 0x1051, 0x1950, 0x324D}},
      {"AGREE{Enter}", {0x1E41, 0x2247, 0x1352, 0x1245, 0x1245, 0x1C0D}},
      {"{Esc}{esc}{Tab}{Backspace}{Space}", {0x011B, 0x011B, 0x0F09, 0x0E08, 0x3920}},
      {"{F1}{F2}{F9}{F10}", {0x3B00, 0x3C00, 0x4300, 0x4400}},
      {"{Home}{End}{Left}{Right}{Up}{Down}", {0x4700, 0x4F00, 0x4B00, 0x4D00, 0x4800, 0x5000}},
      {"{PgUp}{PgDn}{Ins}{Del}", {0x4900, 0x5100, 0x5200, 0x5300}},
      {"{Ctrl-A}{ctrl-c}{Ctrl-Z}", {0x1E01, 0x2E03, 0x2C1A}},
      {"{0x4400}{0xe01c}", {0x4400, 0xE01C}},
      {"{NoteCursor}{criticalerrormask:f7}{BreakAtCreate:3}", {0xFD00, 0xFEF7, 0xFF03}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseKeys(c.description), c.keys) << c.description;
  }
  for (const char* bad :
       {"{F11}", "{F0}", "{Nope}", "{Enter", "{}", "{0x44}", "{Ctrl-1}", "a\tb", "\xC3\xA9",
        "{CriticalErrorMask:F}", "{CriticalErrorMask:FG}", "{NoteCursor:1}"}) {
    EXPECT_THROW(ParseKeys(bad), std::invalid_argument) << bad;
  }
}

// Key steps under FreeDOS go through QEMU's sendkey: the same notation, as its key names.
TEST(DosToolsKeys, DescriptionsGiveQemuKeyNames) {
  EXPECT_EQ(QemuKeys("aZ :\\{{}~"),
            (std::vector<std::string>{"a", "shift-z", "spc", "shift-semicolon", "backslash",
                                      "shift-bracket_left", "shift-bracket_right",
                                      "shift-grave_accent"}));
  EXPECT_EQ(QemuKeys("{Enter}{esc}{F1}{F10}{Del}{PgDn}{Ctrl-C}{Ctrl-Break}{Pause}"),
            (std::vector<std::string>{"ret", "esc", "f1", "f10", "delete", "pgdn", "ctrl-c",
                                      "ctrl-pause", "pause"}));
  for (const char* bad :
       {"{0x4400}", "{BreakAtCreate:3}", "{NoteCursor}", "{F11}", "{Nope}", "{Enter", "\t"})
    EXPECT_THROW(QemuKeys(bad), std::invalid_argument) << bad;
}

// Key steps under DOSBox-X go in as GLFW's key codes, one chord a key, Shift or Ctrl held
// first where the key needs it; the same notation as sendkey's.
TEST(DosToolsKeys, DescriptionsGiveGlfwChords) {
  EXPECT_EQ(GlfwChords("aZ :\\{{}~"),
            (std::vector<std::vector<int>>{
                {65}, {340, 90}, {32}, {340, 59}, {92}, {340, 91}, {340, 93}, {340, 96}}));
  EXPECT_EQ(GlfwChords("{Enter}{esc}{F1}{F10}{Del}{PgDn}{Ctrl-C}{Ctrl-Break}{Pause}{Space}{Tab}"
                       "{Backspace}{Up}{Ins}"),
            (std::vector<std::vector<int>>{{257},
                                           {256},
                                           {290},
                                           {299},
                                           {261},
                                           {267},
                                           {341, 67},
                                           {341, 284},
                                           {284},
                                           {32},
                                           {258},
                                           {259},
                                           {265},
                                           {260}}));
  for (const char* bad :
       {"{0x4400}", "{BreakAtCreate:3}", "{NoteCursor}", "{F11}", "{Nope}", "{Enter", "\t"})
    EXPECT_THROW(GlfwChords(bad), std::invalid_argument) << bad;
  // Nor are {Pause} and {Ctrl-Break} words for KEYFEED.
  for (const char* bad : {"{Pause}", "{Ctrl-Break}"})
    EXPECT_THROW(ParseKeys(bad), std::invalid_argument) << bad;
}

// One run: SCRDUMP of a batch echo, KEYFEED with KEYPROBE (keys, file calls, a command
// interpreter starting the VL stand-in, exit code 200), the ERRORLEVEL record, two dumps with a
// flood of calls between them that overfills the trace.
TEST(DosTools, KeysTraceStandInScreenAndErrorlevel) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBox);
  DosSession dos;
  for (const char* program : {"KEYFEED.COM", "KEYPROBE.COM", "SCRDUMP.COM"}) {
    dos.CopyProgram(program);
  }
  dos.CopyProgram("STANDIN.COM", "VL.EXE");
  const std::string script = "aZ{F10}{Enter}{Esc}{Left}{F1}A";
  const std::vector<uint16_t> keys = ParseKeys(script);
  dos.WriteKeyScript("KEYS.BIN", script);

  DosRunOptions options;
  options.timeoutSeconds = 30;  // a probe waiting for a key that never comes
  const DosRun run =
      dos.Run({"cls", "echo VELOMAR SCREEN PROBE", "SCRDUMP SCREEN.BIN", "KEYFEED KEYS.BIN",
               "KEYPROBE 7 KEYS.TXT", RecordErrorlevel("ERRLVL.TXT"), "KEYFEED /DUMP TRACE.TXT",
               "KEYPROBE /FLOOD", "KEYFEED /DUMP TRACE2.TXT"},
              options);
  ASSERT_TRUE(run.started) << run.log;
  ASSERT_TRUE(run.endedInTime) << run.log;

  ScreenDump screen;
  std::string error;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen, &error)) << error;
  EXPECT_EQ(screen.TrimmedRow(0), "VELOMAR SCREEN PROBE") << screen.Picture();
  EXPECT_EQ(screen.TrimmedRow(1), "") << screen.Picture();
  EXPECT_EQ(screen.AttrAt(0, 0), 0x07);
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 0);

  // Every key once and in order, none found by a flush ("F ..."), none missing ("NONE").
  EXPECT_EQ(TextLines(dos.Read("KEYS.TXT")), ProbeReport(keys, 7));
  EXPECT_EQ(ReadErrorlevel(dos.Path("ERRLVL.TXT")), 200);

  const DosTrace trace = ReadTrace(dos.Path("TRACE.TXT"));
  ASSERT_TRUE(trace.complete) << dos.Read("TRACE.TXT");
  EXPECT_EQ(trace.keysLeft, static_cast<int>(keys.size()) - 7);
  EXPECT_EQ(trace.dropped, 0);
  // The probe's own calls, one after the other; "#" is the handle the last create or open gave.
  const std::vector<std::string> probeCalls = {"3C KEYS.TXT 20 -> #",
                                               "3E # -> 0",
                                               "3D KEYS.TXT 40 -> #",
                                               "3E # -> 0",
                                               "3D NOSUCH.TXT 40 -> E2",
                                               "5B PROBE.TMP 00 -> #",
                                               "3E # -> 0",
                                               "56 PROBE.TMP PROBE.OLD -> 0",
                                               "41 PROBE.OLD -> 0",
                                               "41 PROBE.OLD -> E2",
                                               "4B Z:\\COMMAND.COM /c VL EXPORT PROBE.AUT"};
  size_t at = 0;
  while (at < trace.calls.size() && trace.calls[at].function != "3C") ++at;
  std::string handle;
  for (const std::string& expected : probeCalls) {
    ASSERT_LT(at, trace.calls.size()) << trace.Text();
    const DosCall& call = trace.calls[at++];
    std::string wanted = expected;
    if (wanted.ends_with("-> #")) {
      EXPECT_TRUE(IsNumber(call.result)) << call.line;
      handle = call.result;
      wanted.replace(wanted.size() - 1, 1, handle);
    } else if (wanted.find('#') != std::string::npos) {
      wanted.replace(wanted.find('#'), 1, handle);
    }
    EXPECT_EQ(call.line, wanted) << trace.Text();
  }
  // Then what the command interpreter started, and the exits, in this order.
  const std::vector<std::pair<const char*, std::function<bool(const DosCall&)>>> later = {
      {"the command interpreter starting VL",
       [](const DosCall& c) {
         return c.function == "4B" && c.arguments.ends_with("VL.EXE EXPORT PROBE.AUT");
       }},
      {"VL writing the export",
       [](const DosCall& c) { return c.function == "3C" && c.arguments == "PROBE.AUT 00"; }},
      {"VL's exit", [](const DosCall& c) { return c.line == "4C 0"; }},
      {"the probe's exit", [](const DosCall& c) { return c.line == "4C 200"; }},
  };
  for (const auto& [what, matches] : later) {
    while (at < trace.calls.size() && !matches(trace.calls[at])) ++at;
    ASSERT_LT(at++, trace.calls.size()) << what << " missing:\n" << trace.Text();
  }
  EXPECT_FALSE(dos.Exists("PROBE.TMP"));
  EXPECT_FALSE(dos.Exists("PROBE.OLD"));
  EXPECT_EQ(dos.Read("RAN.LOG"), "VL EXPORT PROBE.AUT\r\n");
  EXPECT_EQ(dos.Read("PROBE.AUT"), "exported\r\n");

  // The flood fills the trace: what was there stays, the buffer is full to within one entry,
  // and the rest is counted: 600 opens, the flood's exit, the shell starting the dump.
  const DosTrace full = ReadTrace(dos.Path("TRACE2.TXT"));
  ASSERT_TRUE(full.complete) << dos.Read("TRACE2.TXT");
  ASSERT_GE(full.calls.size(), trace.calls.size());
  size_t bytes = 0, flood = 0;
  bool flooding = false;
  for (size_t i = 0; i < full.calls.size(); ++i) {
    const DosCall& call = full.calls[i];
    bytes += call.line.size() + 2;
    if (i < trace.calls.size()) {
      EXPECT_EQ(call.line, trace.calls[i].line);
    } else if (flooding) {
      EXPECT_EQ(call.line, "3D NOSUCH.TXT 40 -> E2");
      ++flood;
    } else {
      flooding = call.function == "4B" && call.arguments.ends_with("/FLOOD");
    }
  }
  EXPECT_TRUE(flooding) << full.Text();
  EXPECT_LE(bytes, 8192u);
  EXPECT_GT(bytes, 8192u - 24);
  EXPECT_EQ(flood + full.dropped, 602u);
  EXPECT_EQ(full.keysLeft, trace.keysLeft);
}

// Without "exit" after the batch the command interpreter reads the keyboard: the VL stand-in
// started alone types EXIT there. The stand-ins append to a log that is already there.
TEST(DosTools, StandInsLogAppendAndTypeExit) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBox);
  DosSession dos;
  dos.CopyProgram("STANDIN.COM", "VL.EXE");
  dos.CopyProgram("STANDIN.COM", "PKZIP.EXE");
  dos.Write("RAN.LOG", "EARLIER\r\n");
  DosRunOptions options;
  options.exitAfterBatch = false;
  options.timeoutSeconds = 30;
  const DosRun run = dos.Run({"PKZIP BACKUP.ZIP VL.EXE  ", "VL"}, options);
  ASSERT_TRUE(run.started) << run.log;
  EXPECT_TRUE(run.endedInTime) << "the typed EXIT did not end DOSBox\n" << run.log;
  EXPECT_EQ(dos.Read("RAN.LOG"), "EARLIER\r\nPKZIP BACKUP.ZIP VL.EXE\r\nVL\r\n");
  EXPECT_EQ(dos.Read("BACKUP.ZIP"), "zip\r\n" + dos.Read("VL.EXE"));
}

// The VL stand-in's export ends with the first line of what follows its image in its own file,
// so that copies with a line appended tell which program exported; the PKZIP stand-in's archive
// holds the bytes of every file its patterns find, a folder before a pattern kept.
TEST(DosTools, StandInsSayWhichProgramExportedAndArchiveWhatTheyFind) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBox);
  DosSession dos;
  const std::string standIn = ReadHostText(VELOMAR_BINARY_DIR "/tests/dos/STANDIN.COM");
  dos.Write("OLD/VL.EXE", standIn + "old 2207\r\nnot this line\r\n");
  dos.Write("NEW/VL.EXE", standIn + "new 2208" + std::string(300, '\0'));
  dos.CopyProgram("STANDIN.COM", "PKZIP.EXE");
  dos.Write("CFG/A.DSI", "modem settings");
  dos.Write("CFG/B.TXT", "not archived");
  const DosRun run = dos.Run({"OLD\\VL EXPORT OLD.AUT", "NEW\\VL EXPORT NEW.AUT",
                              "PKZIP BACKUP.ZIP OLD.AUT CFG\\*.DSI NOSUCH.*"});
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(dos.Read("OLD.AUT"), "exported\r\nold 2207\r\n");
  EXPECT_EQ(dos.Read("NEW.AUT"), "exported\r\nnew 2208\r\n");
  EXPECT_EQ(dos.Read("BACKUP.ZIP"), "zip\r\nexported\r\nold 2207\r\nmodem settings");
}

// The DOSBox-X runner: settings reach the emulator (the processor it emulates, as CPUTYPE
// reports it), and key steps type as the emulator's own key events once the screen shows their
// text: a key that CHOICE takes, and a Ctrl-Break with BREAK ON, which DOS answers with "^C"
// (and DOSBox-X's shell, unlike COMMAND.COM, does not offer to end the batch).
TEST(DosToolsDosBoxX, SettingsAndKeySteps) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kDosBoxXWasm);
  const struct {
    const char* cputype;
    int errorlevel;
  } processors[] = {{"8086", 0}, {"286", 2}, {"386", 3}};
  for (const auto& processor : processors) {
    SCOPED_TRACE(processor.cputype);
    DosSession dos;
    dos.CopyProgram("CPUTYPE.COM");
    DosBoxXOptions dosBoxX;
    dosBoxX.settings = std::string("[cpu]\ncore=normal\ncputype=") + processor.cputype;
    const DosRun run = dos.Run({"CPUTYPE", RecordErrorlevel("EL.TXT")}, {dosBoxX});
    ASSERT_TRUE(run.endedInTime) << run.log;
    EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), processor.errorlevel);
  }

  DosSession dos;
  DosBoxXOptions dosBoxX;
  dosBoxX.keySteps = {{"Choose a colour", "g"}, {"Press any key", "{Ctrl-Break}"}};
  const DosRun run = dos.Run({"break on", "echo Choose a colour", "choice /c:rgb",
                              RecordErrorlevel("EL.TXT"), "pause", "echo after the break>DONE.TXT"},
                             {dosBoxX});
  ASSERT_TRUE(run.endedInTime) << run.log << run.screenText;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 2) << run.screenText;
  // DOS notices the break at its next console output, wherever that is after the PAUSE.
  const std::vector<std::string> rows = TextLines(run.screenText);
  ASSERT_EQ(rows.size(), 25u) << run.screenText;
  const auto pause = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.rfind("Press any key", 0) == 0;
  });
  ASSERT_NE(pause, rows.end()) << run.screenText;
  EXPECT_TRUE(std::any_of(pause + 1, rows.end(), [](const std::string& row) {
    return row.find("^C") != std::string::npos;
  })) << run.screenText;
  EXPECT_TRUE(dos.Exists("DONE.TXT"));  // DOSBox-X's shell goes on with the batch
}

}  // namespace

namespace {

// The FreeDOS harness: the drive's files go to the disk and come back with what DOS did to them,
// the screen is read from video memory, a key step types through the keyboard controller, and a
// variable longer than FreeCom's lines, blanks at its end, goes into the environment.
TEST(DosToolsFreeDos, DriveScreenAndKeySteps) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos);
  DosSession dos;
  dos.CopyProgram("SCRDUMP.COM");
  dos.Write("IN.TXT", "input\r\n");
  dos.Write("GONE.TXT", "to be deleted\r\n");
  dos.Write("SUB/DEEP/KEPT.TXT", "kept\r\n");
  FreeDosOptions freeDos;
  freeDos.keySteps = {{"Press any key", "x"}};
  const std::string value = "A:\\COMMAND.COM" + std::string(300, ' ') + "X  ";
  const DosRun run =
      dos.Run({"cls", "echo VELOMAR SCREEN PROBE", "SCRDUMP SCREEN.BIN", "type IN.TXT>OUT.TXT",
               "del GONE.TXT", "md NEWDIR", "pause", "echo after the pause>DONE.TXT",
               dos.SetVariableLine(DosEmulator::kFreeDos, "LONG", value), "set>ENV.TXT"},
              {freeDos});
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(dos.Read("OUT.TXT"), "input\r\n");
  EXPECT_FALSE(dos.Exists("GONE.TXT"));
  EXPECT_EQ(dos.Read("SUB/DEEP/KEPT.TXT"), "kept\r\n");
  EXPECT_TRUE(fs::is_directory(dos.Path("NEWDIR")));
  EXPECT_TRUE(dos.Exists("DONE.TXT")) << run.screenText;
  ScreenDump screen;
  std::string error;
  ASSERT_TRUE(ReadScreen(dos.Path("SCREEN.BIN"), screen, &error)) << error;
  EXPECT_EQ(screen.TrimmedRow(0), "VELOMAR SCREEN PROBE") << screen.Picture();
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.TrimmedRow(0), run.screen.TrimmedRow(0)) << run.screenText;
  ASSERT_EQ(run.stepScreens.size(), 1u);
  EXPECT_TRUE(run.stepScreens[0].Contains("Press any key")) << run.stepScreens[0].Picture();
  const std::vector<std::string> variables = TextLines(dos.Read("ENV.TXT"));
  EXPECT_NE(std::find(variables.begin(), variables.end(), "LONG=" + value), variables.end())
      << dos.Read("ENV.TXT");
}

// The index of the first call of the log from index from on whose line begins with the text, or
// -1.
int FindLine(const DosTrace& trace, const std::string& start, size_t from = 0) {
  for (size_t i = from; i < trace.calls.size(); ++i)
    if (trace.calls[i].line.rfind(start, 0) == 0) return static_cast<int>(i);
  return -1;
}

// The moments of the power-cut table, found by their calls in a log: after the first write into
// the file renamed to VELOMAR.INS, at 10%, 50% and 90% of the writes into product files (VL.EXE
// under its pending name among them), after the create of that pending name, after the delete of
// VL.EXE and after the rename that puts the new one in its place, after PKZIP's first write into
// OLD-CFG.ZIP; and the clusters of what is open for writing at a cut, each program with handles
// of its own.
TEST(DosToolsPowerCut, MomentsAndClustersFromALog) {
  TempFolder folder;
  const std::vector<std::string> lines = {
      "3D VELOMAR.INS 40 -> E2",                    // 1
      "3C VELOMAR.IN$ 20 -> 5",                     // 2
      "40 5 10 -> 10",                              // 3
      "40 5 2 -> 2",                                // 4
      "3E 5 -> 0",                                  // 5
      "56 VELOMAR.IN$ VELOMAR.INS -> 0",            // 6
      "41 VL.EXE -> 0",                             // 7
      "3C VL.$$$ 20 -> 5",                          // 8
      "40 5 5744 -> 5744",                          // 9
      "3E 5 -> 0",                                  // 10
      "3C VLUTIL.EXE 20 -> 5",                      // 11
      "40 5 16384 -> 16384",                        // 12
      "40 5 16384 -> 16384",                        // 13
      "40 5 14816 -> 14816",                        // 14
      "3E 5 -> 0",                                  // 15
      "56 VL.$$$ VL.EXE -> 0",                      // 16
      "3D C:\\VELOMAR\\VL2208SL.EXE 40 -> 6",       // 17: only read
      "4B C:\\TOOLS\\PKZIP.EXE OLD-CFG.ZIP *.AUT",  // 18
      "3C OLD-CFG.ZIP 00 -> 6",                     // 19
      "40 6 5 -> 5",                                // 20
      "3E 6 -> 0",                                  // 21
      "4C 0",                                       // 22
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteHostText(folder.Path("CALLS.TXT"),
                text + "CALLS " + std::to_string(lines.size()) + "\r\nDROPPED 0\r\n");
  const DosTrace calls = ReadTrace(folder.Path("CALLS.TXT"));
  ASSERT_TRUE(calls.complete);
  ASSERT_EQ(calls.counted, static_cast<int>(lines.size()));
  const struct {
    CutMoment moment;
    int call;  // the call cut before
  } moments[] = {
      {CutMoment::kRememberedDirsWrite, 4},  {CutMoment::kEarlyExtraction, 10},
      {CutMoment::kMiddleExtraction, 13},    {CutMoment::kLateExtraction, 14},
      {CutMoment::kProgramWrite, 9},         {CutMoment::kAfterProgramDelete, 8},
      {CutMoment::kAfterProgramInPlace, 17}, {CutMoment::kDuringBackup, 21},
  };
  for (const auto& m : moments) {
    EXPECT_EQ(CutPoint(calls, m.moment), m.call) << CutMomentName(m.moment);
    EXPECT_EQ(CutPoint(DosTrace{}, m.moment), 0) << CutMomentName(m.moment);
  }
  const struct {
    int cutCall, clusters;
  } cuts[] = {
      {3, 0},    // VELOMAR.IN$ made, nothing written yet
      {4, 1},    // its first line written
      {11, 0},   // everything closed
      {14, 16},  // two 16 KB writes into VLUTIL.EXE
      {21, 1},   // PKZIP's archive; the installer's release is only read
      {22, 0},
  };
  for (const auto& c : cuts)
    EXPECT_EQ(ClustersBeingWritten(calls, c.cutCall, 2048), c.clusters) << "call " << c.cutCall;
}

// The power cut under FreeDOS: the tracer logs the calls of the program named, from its first to
// its exit, and of its first start only; a cut before a call stops the machine there, with that
// call's mark, and nothing after it runs; a second boot takes the disk as the cut left it, not
// what the host put into the folder meanwhile; fsck.fat finds a disk that DOS left whole sound.
TEST(DosToolsFreeDos, PowerCutAtACallAndTheSameDiskAgain) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, VELOMAR_BINARY_DIR "/tests/dos/POWERCUT.COM");
  const std::vector<std::string> batch = {"PKZIP OUT.ZIP IN.TXT", "PKZIP AGAIN.ZIP",
                                          "echo after>AFTER.TXT"};
  const auto put = [](const DosSession& dos) {
    dos.CopyProgram("STANDIN.COM", "PKZIP.EXE");
    dos.Write("IN.TXT", "input");
  };
  FreeDosOptions freeDos;
  freeDos.powerCut = {"pkzip.exe", 0};
  freeDos.checkDisk = true;
  DosSession uncutDos;
  put(uncutDos);
  const DosRun uncut = uncutDos.Run(batch, {freeDos});
  ASSERT_TRUE(uncut.endedInTime) << uncut.log;
  EXPECT_FALSE(uncut.cut);
  const DosTrace& calls = uncut.calls;
  ASSERT_TRUE(calls.complete) << uncut.log;
  EXPECT_EQ(calls.dropped, 0);
  EXPECT_EQ(calls.counted, static_cast<int>(calls.calls.size())) << calls.Text();
  // The stand-in's own first call, its log not there yet, and its exit.
  ASSERT_FALSE(calls.calls.empty());
  EXPECT_EQ(calls.calls.front().line, "3D C:\\RAN.LOG 02 -> E2") << calls.Text();
  EXPECT_EQ(calls.calls.back().line, "4C 0") << calls.Text();
  EXPECT_EQ(FindLine(calls, "3C AGAIN.ZIP"), -1) << "the second start was counted\n"
                                                 << calls.Text();
  const int create = FindLine(calls, "3C OUT.ZIP 00 -> ");
  ASSERT_GE(create, 0) << calls.Text();
  const std::string handle = calls.calls[create].result;
  EXPECT_EQ(calls.calls[create + 1].line, "40 " + handle + " 5 -> 5") << calls.Text();
  const int read = FindLine(calls, "3D IN.TXT 00 -> ", create);
  EXPECT_GT(read, create) << calls.Text();
  EXPECT_GT(FindLine(calls, "3E " + handle + " -> 0", create), read) << calls.Text();
  EXPECT_TRUE(uncut.diskCheck.ran) << uncut.diskCheck.report;
  EXPECT_EQ(uncut.diskCheck.exitCode, 0) << uncut.diskCheck.report;
  EXPECT_EQ(uncut.diskCheck.lostClusters, 0) << uncut.diskCheck.report;
  EXPECT_EQ(uncut.diskCheck.otherFindings, std::vector<std::string>{}) << uncut.diskCheck.report;
  EXPECT_GT(uncut.diskCheck.clusterBytes, 0);

  DosSession dos;
  put(dos);
  freeDos.powerCut.atCall = create + 1;  // before the create of OUT.ZIP
  const DosRun cut = dos.Run(batch, {freeDos});
  EXPECT_TRUE(cut.cut) << cut.log;
  EXPECT_FALSE(cut.endedInTime);
  EXPECT_EQ(cut.cutCall, create + 1);
  EXPECT_EQ(cut.cutFunction.substr(0, 2), "3C");  // AL is what the program left there
  EXPECT_TRUE(cut.calls.calls.empty());
  EXPECT_FALSE(dos.Exists("OUT.ZIP"));
  EXPECT_FALSE(dos.Exists("AFTER.TXT"));

  dos.Write("HOST.TXT", "put beside the disk");
  freeDos.powerCut = {};
  freeDos.sameDisk = true;
  const DosRun second = dos.Run(batch, {freeDos});
  ASSERT_TRUE(second.endedInTime) << second.log;
  EXPECT_FALSE(dos.Exists("HOST.TXT")) << "the disk was made anew from the folder";
  EXPECT_EQ(dos.Read("OUT.ZIP"), "zip\r\ninput");
  EXPECT_TRUE(dos.Exists("AFTER.TXT"));
  EXPECT_TRUE(second.calls.calls.empty()) << "no tracer without a power cut";
}

// The disk check: fsck.fat -n of a drive at a sector of an image, on a sound drive, one with a
// chain of clusters that no file holds, and one whose file is longer than its chain.
TEST(DosToolsFreeDos, DiskCheckCountsLostClustersAndNamesDamage) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos);
  TempFolder work;
  const std::string image = work.Path("disk.img");
  constexpr int64_t kStart = 63;  // the partition's sector, as the harness makes C:
  const auto make = [&] {
    std::filesystem::remove(image);
    ASSERT_EQ(
        RunProgram("/sbin/mkfs.fat", {"-C", "--offset", "63", "-F", "16", image, "20480"}).exitCode,
        0);
    WriteHostText(work.Path("F.TXT"), std::string(5000, 'f'));  // three 2 KB clusters
    ASSERT_EQ(
        RunProgram("/usr/bin/mcopy",
                   {"-i", image + "@@" + std::to_string(kStart * 512), work.Path("F.TXT"), "::/"},
                   {"MTOOLS_SKIP_CHECK=1"})
            .exitCode,
        0);
  };
  // Bytes of the drive changed in place, and a word of its boot sector.
  const auto patch = [&](int64_t at, const std::vector<uint8_t>& bytes) {
    std::fstream disk(image, std::ios::in | std::ios::out | std::ios::binary);
    disk.seekp(kStart * 512 + at);
    disk.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  const auto word = [&](int64_t at) {
    const std::vector<uint8_t> disk = ReadHostFile(image);
    return disk[kStart * 512 + at] | disk[kStart * 512 + at + 1] << 8;
  };
  make();
  const DosDiskCheck sound = CheckFatDrive(image, kStart, work.path());
  EXPECT_TRUE(sound.ran) << sound.report;
  EXPECT_EQ(sound.exitCode, 0) << sound.report;
  EXPECT_EQ(sound.lostClusters, 0) << sound.report;
  EXPECT_EQ(sound.otherFindings, std::vector<std::string>{}) << sound.report;
  EXPECT_EQ(sound.clusterBytes, 2048);

  // The first FAT after the reserved sectors, the second after it, then the root directory.
  const int64_t fats = word(14) * 512, fatBytes = word(22) * 512;
  const int64_t root = fats + 2 * fatBytes;
  for (int copy = 0; copy < 2; ++copy)  // clusters 100 -> 101 -> end, in both FATs
    patch(fats + copy * fatBytes + 2 * 100, {101, 0, 0xFF, 0xFF});
  const DosDiskCheck lost = CheckFatDrive(image, kStart, work.path());
  EXPECT_EQ(lost.lostClusters, 2) << lost.report;
  EXPECT_EQ(lost.otherFindings, std::vector<std::string>{}) << lost.report;
  EXPECT_NE(lost.exitCode, 0);

  make();
  patch(root + 28, {0x00, 0x40, 0x00, 0x00});  // F.TXT's size 16 KB, its chain 6 KB
  const DosDiskCheck damaged = CheckFatDrive(image, kStart, work.path());
  EXPECT_EQ(damaged.lostClusters, 0) << damaged.report;
  EXPECT_FALSE(damaged.otherFindings.empty()) << damaged.report;
}

// The FreeDOS machine's options and its keyboard, each case a test of its own: drive B: with a
// write-protected diskette (read, then a write that DOS's critical-error prompt refuses) or with
// none (the prompt again, for reading), a Ctrl-Break typed as a keyboard event into an endless
// loop of the batch, which with BREAK ON DOS notices at its next call (FreeCom offers to end the
// batch: "y"), and a Ctrl-C at PAUSE ("n": the batch goes on).
struct FreeDosMachineCase {
  const char* name;
  DosFloppy floppyB;
  bool breakOn;
  std::vector<std::string> batch;
  std::vector<DosKeyStep> steps;
  const char* shown;      // on the screen of the last step
  bool batchEnds = true;  // the batch goes on to its last line
};
const FreeDosMachineCase kFreeDosMachineCases[] = {
    {"WriteProtected",
     DosFloppy::kWriteProtected,
     false,
     {"type B:\\HELLO.TXT>COPY.TXT", "echo x>B:\\X.TXT"},
     {{"(F)ail?", "f"}},
     "write-protection violation"},
    {"EmptyDrive",
     DosFloppy::kEmptyDrive,
     false,
     {"if exist B:\\X.TXT echo there"},
     {{"(F)ail?", "f"}},
     "Error reading from drive B"},
    {"CtrlBreak",
     DosFloppy::kNone,
     true,
     {"echo looping", ":LOOP", "goto LOOP"},
     {{"looping", "{Ctrl-Break}"}, {"Terminate batch", "y"}},
     "^C",
     false},
    {"CtrlC",
     DosFloppy::kNone,
     false,
     {"pause"},
     {{"Press any key", "{Ctrl-C}"}, {"Terminate batch", "n"}},
     "Control-Break pressed"},
};
class DosToolsFreeDosMachine : public testing::TestWithParam<FreeDosMachineCase> {};

TEST_P(DosToolsFreeDosMachine, FloppyDrivesAndBreakKeys) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos);
  TempFolder diskette;
  WriteHostText(diskette.Path("HELLO.TXT"), "on the diskette\r\n");
  const FreeDosMachineCase& c = GetParam();
  DosSession dos;
  FreeDosOptions freeDos;
  freeDos.floppyB = c.floppyB;
  freeDos.floppyFolder = diskette.path();
  freeDos.keySteps = c.steps;
  DosRunOptions options{freeDos};
  options.timeoutSeconds = 30;
  options.breakOn = c.breakOn;
  std::vector<std::string> batch = c.batch;
  batch.push_back("echo done>DONE.TXT");
  const DosRun run = dos.Run(batch, options);
  ASSERT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(dos.Exists("DONE.TXT"), c.batchEnds) << run.screenText;
  ASSERT_EQ(run.stepScreens.size(), c.steps.size()) << run.log;
  EXPECT_TRUE(run.stepScreens.back().Contains(c.shown)) << run.stepScreens.back().Picture();
  if (c.floppyB == DosFloppy::kWriteProtected) {
    EXPECT_EQ(dos.Read("COPY.TXT"), "on the diskette\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(OnFreeDos, DosToolsFreeDosMachine, testing::ValuesIn(kFreeDosMachineCases),
                         CaseName<FreeDosMachineCase>());

}  // namespace
