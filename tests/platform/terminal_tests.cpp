// The terminal front end: code page 437 glyphs, the output before and without a terminal,
// scripted runs with screen records, the real front end on a pty (input ending, what is sent),
// and in tmux: glyphs, colours, keys, the screen left after exit, restore after signals and the
// size check.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/host/terminal/console_text.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/field_editor.h"
#include "screen/screen_primitives.h"
#include "screen/text_helpers.h"
#include "support/built_programs.h"
#include "support/installer_reset.h"
#include "support/pty_terminal.h"
#include "support/scoped_env.h"
#include "support/screen_dump.h"
#include "support/tmux.h"

namespace {

// Checks the terminal front end from the inside outwards: the glyph tables called directly, built
// programs run from key scripts, the front end inside this process on a pty, and the probe program
// in a tmux pane. Scripted runs are judged by exit code, output and screen records, and tmux runs
// by what the pane shows. The pty tests call the keyboard and video functions themselves and look
// at the bytes sent. Those functions share state across the process, so their fixture resets it
// before it attaches the pty.
const std::string kProbe = BuiltProgram(kTerminalProbe);
const std::string kInstaller = BuiltProgram(kInstallerProgram);

// Collects standard output only, and reads it to its end before pclose, so the command cannot
// block on a full pipe. The exit status is dropped: a caller that needs it echoes $? in the
// command. If popen fails the result is empty.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// ---- Glyphs ----

TEST(Cp437Glyphs, EveryByteHasItsPcGlyphAndComesBack) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x7F, U'\u2302'},
      {0x82, U'\u00E9'}, {0xAB, U'\u00BD'}, {0xB3, U'\u2502'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'},
      {0xE1, U'\u00DF'}, {0xF9, U'\u2219'}, {0xFE, U'\u25A0'}, {0x41, U'A'},      {0x00, U' '},
  };
  // The cast to int makes a failure print the byte as a number; a uint8_t would be printed as a
  // character.
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
  // Starts at 1 because byte 0 cannot come back: 0 and 32 both show as a blank, and the blank
  // returns as 32.
  for (int byte = 1; byte < 256; ++byte)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1) << "the euro sign is not in code page 437";
}

// A terminal without UTF-8 or line drawing gets one printable ASCII character per cell: the
// printable range as itself, 00h (an empty cell) as a blank, and every other byte as a visible
// stand-in, never a control character that the terminal would act on.
TEST(Cp437Glyphs, EveryByteHasAPlainAsciiStandIn) {
  struct Case {
    uint8_t byte;
    char standIn;
  };
  const Case cases[] = {
      {0x00, ' '}, {0x01, '?'},  {0x07, '?'}, {0x0A, '?'}, {0x0D, '?'}, {0x18, '^'},
      {0x19, 'v'}, {0x1A, '>'},  {0x1B, '<'}, {0x1F, '?'}, {0x20, ' '}, {0x41, 'A'},
      {0x7E, '~'}, {0x7F, '?'},  {0x80, 'C'}, {0x82, 'e'}, {0xA5, 'N'}, {0xA7, 'o'},
      {0xB0, ':'}, {0xB3, '|'},  {0xC4, '-'}, {0xDA, '+'}, {0xDB, '#'}, {0xE1, 'B'},
      {0xF1, '#'}, {0xF8, '\''}, {0xF9, '.'}, {0xFE, '#'}, {0xFF, '?'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437StandIn(c.byte), c.standIn) << int(c.byte);
  for (int byte = 0; byte < 256; ++byte) {
    const char standIn = Cp437StandIn(static_cast<uint8_t>(byte));
    EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << byte << " gives " << int(standIn);
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(standIn, static_cast<char>(byte)) << byte;
    } else if (byte != 0) {
      EXPECT_NE(standIn, ' ') << byte << " would vanish as a blank";
    }
  }
}

// ---- Without a terminal ----

TEST(ConsoleText, ARefusalBeforeAnyScreenPrintsItsLineAsPlainText) {
  SKIP_UNLESS_BUILT({kInstallerProgram});
  InstallerOptions options;
  options.program = kInstaller;
  options.arguments = {"X"};
  const InstallerRun run = RunInstaller(options);
  EXPECT_EQ(run.exitCode, 200);
  EXPECT_EQ(run.out, "No parameters are applicable\n");
  // A single record, taken at the exit, means that the refusal came before any wait for a key.
  ASSERT_EQ(run.screens.size(), 1u) << run.screensError;
  EXPECT_EQ(run.screens[0].reason, "exit");
  EXPECT_EQ(run.screens[0].exitCode, 200);
  // Rows count from 0, so after one printed line and its line feed the cursor stands on row 1.
  EXPECT_EQ(run.screens[0].cursorRow, 1);
}

TEST(ConsoleText, WithoutATerminalOrScriptTheProgramSaysSo) {
  SKIP_UNLESS_BUILT({kTerminalProbe});
  // Redirections work from left to right: 2>&1 sends errors into the pipe before >/dev/null drops
  // standard output, so the result is the error text and the echoed status. In the other order the
  // message would be lost. An inherited VELOMAR_KEYS is removed because it would make this a
  // scripted run.
  const std::string out =
      Shell("env -u VELOMAR_KEYS " + kProbe + " </dev/null 2>&1 >/dev/null; echo EXIT=$?");
  EXPECT_EQ(out, "velomar-install needs a terminal: standard input is not a terminal\nEXIT=200\n");
}

// Cells never written hold 00h, not blanks: a row ends at its last visible character either way,
// and the cursor's row stops at the cursor.
TEST(ConsoleText, EachRowEndsAtItsLastCharacterWhetherBlanksOrEmptyCellsFollow) {
  HostResetScreen();
  const auto put = [](int row, int column, const std::string& text, bool nulFill) {
    for (size_t i = 0; i < text.size(); ++i)
      VideoWrite(static_cast<uint16_t>((row * 80 + column + i) * 2), text[i]);
    if (nulFill)
      for (int c = column + static_cast<int>(text.size()); c < 80; ++c)
        VideoWrite(static_cast<uint16_t>((row * 80 + c) * 2), 0);
  };
  put(0, 0, "Blanks after", false);
  put(1, 0, "Empty cells after", true);
  put(2, 0, std::string("Both \0 ", 7), true);
  put(3, 0, std::string("A\0B", 3), true);  // an empty cell inside a row shows as a blank
  put(5, 0, "", true);
  put(6, 0, "C:\\>", true);
  BiosSetCursorPosition(6, 3);
  testing::internal::CaptureStdout();
  WriteConsoleText();
  const std::string out = testing::internal::GetCapturedStdout();
  HostResetScreen();
  EXPECT_EQ(out, "Blanks after\nEmpty cells after\nBoth\nA B\n\n\nC:\\");
}

// ---- Scripted runs (VELOMAR_KEYS, VELOMAR_SCREENS) ----

InstallerRun RunProbe(const std::string& keys, std::vector<std::string> arguments = {},
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
  InstallerOptions options;
  options.program = kProbe;
  options.keys = keys;
  options.arguments = std::move(arguments);
  options.environment = std::move(environment);
  // Bounds a run whose probe never comes to its end.
  options.timeLimitSeconds = 30;
  return RunInstaller(options);
}

// Three lines of keys make three waits, and the exit adds the fourth record. A wait is recorded
// before its burst arrives, so each record shows the keys of the bursts before it. The probe lists
// an extended key as its scan code plus 128: F1 is 59 + 128 = 187 and Up is 72 + 128 = 200, while
// é stays 130 and Enter 13.
TEST(ScriptedRun, EveryWaitAndTheExitAreRecordedAndKeysComeBurstByBurst) {
  SKIP_UNLESS_BUILT({kTerminalProbe});
  const InstallerRun run =
      RunProbe("# F1 and a typed letter at once\nF1 \"\xc3\xa9\"\nUp\nEnter\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.screens.size(), 4u) << run.screensError;
  const char* reasons[] = {"wait", "wait", "wait", "exit"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(run.screens[i].number, i + 1);
    EXPECT_EQ(run.screens[i].reason, reasons[i]);
    EXPECT_TRUE(run.screens[i].colour);
  }
  const ScreenDump& first = run.screens[0];
  EXPECT_EQ(first.TrimmedRow(21), "KEYS:") << "recorded before the first burst";
  EXPECT_TRUE(first.Contains("\xe2\x95\x92\xe2\x95\x90\xe2\x95\x90")) << first.Picture();  // ╒══
  EXPECT_TRUE(first.Contains("\xe2\x96\xa0\xe2\x88\x99"));                                 // ■∙
  EXPECT_EQ(first.AttrAt(0, 0), 0x1F);
  // Row 12 shows the foreground attributes in order from column 2, so attribute 9 stands in column
  // 2 + 9.
  EXPECT_EQ(first.AttrAt(12, 2 + 9), 9);
  EXPECT_EQ(first.shape, 0x0607);
  EXPECT_EQ(first.cursorRow, 22);
  EXPECT_EQ(first.cursorColumn, 0);
  EXPECT_EQ(run.screens[1].TrimmedRow(21), "KEYS: 187 130") << "both keys of the first burst";
  EXPECT_EQ(run.screens[2].TrimmedRow(21), "KEYS: 187 130 200");
  const ScreenDump& last = run.screens[3];
  EXPECT_EQ(last.exitCode, 0);
  EXPECT_EQ(last.TrimmedRow(21), "KEYS: 187 130 200 13");
  EXPECT_EQ(last.TrimmedRow(22), "PROBE END");
  EXPECT_EQ(last.cursorRow, 23);
  // Never shown on a terminal: the console text ends the run on standard output, up to the
  // cursor.
  EXPECT_NE(run.out.find("KEYS: 187 130 200 13\nPROBE END\n"), std::string::npos) << run.out;
  // PROBE END and its line feed are 10 characters, so the output has to stop there, without the
  // blank rows below the cursor.
  EXPECT_EQ(run.out.substr(run.out.size() - 10), "PROBE END\n");
}

// The code must be the same in the process status and in the exit record. A run with 200 would
// prove little, since a refused start ends with that code too.
TEST(ScriptedRun, AnOddExitCodeIsRecordedAsItIs) {
  SKIP_UNLESS_BUILT({kTerminalProbe});
  for (const int code : {3, 77, 201}) {
    const InstallerRun run = RunProbe("Enter", {"--exit", std::to_string(code)});
    EXPECT_EQ(run.exitCode, code) << run.err;
    ASSERT_FALSE(run.screens.empty()) << run.screensError;
    EXPECT_EQ(run.screens.back().reason, "exit");
    EXPECT_EQ(run.screens.back().exitCode, code);
  }
}

// The colour flag is already off in the record of the first wait, so NO_COLOR has to take effect
// before the probe draws its screen and chooses its cursor.
TEST(ScriptedRun, NoColorMakesTheDisplayMonochrome) {
  SKIP_UNLESS_BUILT({kTerminalProbe});
  const InstallerRun run = RunProbe("Enter", {}, {{"NO_COLOR", "1"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.screens.empty()) << run.screensError;
  EXPECT_FALSE(run.screens[0].colour);
  EXPECT_EQ(run.screens[0].shape, 0x0B0D) << "the probe chose the monochrome cursor";
}

// The one burst makes three records: the wait that brings a, the wait that finds the script used
// up and gives Esc, and the exit. With --end 27 that Esc ends the probe.
TEST(ScriptedRun, AUsedUpScriptGivesEscAndABadOneIsRefused) {
  SKIP_UNLESS_BUILT({kTerminalProbe});
  const InstallerRun ended = RunProbe("\"a\"\n", {"--end", "27"});
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_FALSE(ended.timedOut);
  ASSERT_EQ(ended.screens.size(), 3u) << ended.screensError;
  EXPECT_EQ(ended.screens[2].TrimmedRow(21), "KEYS: 97 27");

  // Enter alone would end the probe with 0, so exit code 200 shows that the whole script is parsed
  // before its first key is delivered.
  const InstallerRun bad = RunProbe("Enter\nBogus\n");
  EXPECT_EQ(bad.exitCode, 200);
  EXPECT_NE(bad.err.find("line 2: unknown key name \"Bogus\""), std::string::npos) << bad.err;
}

// ---- The real front end on a pty ----

// The front end attached to a pty (support/pty_terminal.h), from the state of a fresh start.
class PtyFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInstallerForTest();
    pty.emplace();
    ASSERT_TRUE(pty->ready());
  }
  // The bytes the front end sends for step and the show after it.
  template <typename Step>
  size_t BytesOf(Step step) {
    return pty->BytesOf(step, 10000, 5);
  }
  std::optional<PtyTerminal> pty;
};

// The six keys take eight reads, since F1 and F10 give 0 and then their scan code. Byte 3 has to
// arrive as the key Ctrl-C and not turn into a signal.
TEST_F(PtyFrontEnd, KeysTypedOnTheTerminalArriveAsPcKeys) {
  pty->Type("\x1bOP\x1b[21~\xc3\xa9\x7f\x03\r");
  const uint8_t expected[] = {0, 59, 0, 68, 130, 8, 3, 13};
  for (uint8_t want : expected) EXPECT_EQ(ConsoleReadKey(), want);
  pty->Type("\x1b");  // Esc alone: the key once no sequence follows
  EXPECT_EQ(ConsoleReadKey(), 27);
  EXPECT_FALSE(HostEndOfInput());
}

TEST_F(PtyFrontEnd, APasteLongerThanTheKeyboardBufferKeepsEveryKeyInOrder) {
  const std::string paste = "C:\\VELOMAR\\SUBDIR\\0123456789ABC";  // 31 characters
  ASSERT_EQ(paste.size(), 31u);
  pty->Type(paste + "\r");
  // All of it read from the terminal while nobody takes keys; then the terminal goes, so that a
  // lost key shows as the Esc of the input's end instead of a wait for ever.
  usleep(200000);
  ASSERT_TRUE(KeyboardKeyWaiting());
  pty->HangUp();
  Text field;
  KeyCode key = 0;
  EditField(field, 56, 17, 12, AttrBright, key);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(TrimRight(field).length, 31) << std::string(field.chars, field.chars + field.length);
  EXPECT_EQ(std::string(field.chars, field.chars + 31), paste);
  EXPECT_EQ(pty->Bells(), 0);
}

// If the flush emptied only the 15 keys of the buffer, the read after it would give one of the
// held letters a instead of x.
TEST_F(PtyFrontEnd, AFlushStillDropsEveryKeyTypedAheadAlsoThoseBeyondTheBuffer) {
  pty->Type(std::string(40, 'a'));
  usleep(200000);  // all 40 through the pty: 15 for the buffer, 25 to be held
  while (KeyboardKeyWaiting()) (void)ConsoleReadKey();
  pty->Type("x");
  EXPECT_EQ(ConsoleReadKey(), 'x');
}

// Reads of the terminal that fail first, as a terminal's may.
int FailedReads = 0;
// Set this before FailedReads: reads fail from the moment the count is above 0, and they report
// whatever error stands here.
int FailedReadErrno = 0;
// Has the signature and error convention of read, -1 with errno set. Each failing call lowers the
// count, and later calls go to the real read, so typed bytes are delayed and not lost: with 3
// failures the fourth call delivers.
ssize_t FailingRead(int fd, void* buffer, size_t count) {
  if (FailedReads > 0) {
    --FailedReads;
    errno = FailedReadErrno;
    return -1;
  }
  return read(fd, buffer, count);
}

TEST_F(PtyFrontEnd, AnInterruptedReadGoesOnAndAFailingOneEndsTheInput) {
  pty.reset();
  pty.emplace(false, FailingRead);
  ASSERT_TRUE(pty->ready());
  FailedReadErrno = EINTR;
  FailedReads = 3;
  pty->Type("x");
  EXPECT_EQ(ConsoleReadKey(), 'x');
  EXPECT_FALSE(HostEndOfInput());
  // Were an I/O error taken for a pause, the key would come once the failures are over.
  FailedReadErrno = EIO;
  FailedReads = 1000;
  pty->Type("y");
  EXPECT_EQ(ConsoleReadKey(), 27);
  EXPECT_TRUE(HostEndOfInput());
}

// Iterating opens a descriptor of its own, which is counted too. Each call has that same extra
// one, so counts can be compared with each other but are one higher than the descriptors otherwise
// open.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// The fixture's own front end is stopped first, so that the starting count is taken without one.
// Reading a key makes sure that each round really ran, and the second round shows that a stopped
// front end can start again.
TEST_F(PtyFrontEnd, StoppingTheFrontEndClosesEveryDescriptorItOpened) {
  pty.reset();
  const int before = OpenDescriptors();
  for (int run = 0; run < 2; ++run) {
    pty.emplace();
    ASSERT_TRUE(pty->ready());
    pty->Type("a");
    EXPECT_EQ(ConsoleReadKey(), 'a');
    pty.reset();
    EXPECT_EQ(OpenDescriptors(), before) << "after run " << run;
  }
}

// A display found monochrome (a terminal of fewer than 8 colours) shows attributes without any
// colour, also with NO_COLOR unset: a background as reverse video, foreground 1 underlined,
// bright as bold, nothing lit as blanks.
TEST_F(PtyFrontEnd, AMonochromeTerminalShowsAttributesWithoutColours) {
  pty.reset();
  ScopedEnv noColor("NO_COLOR");
  unsetenv("NO_COLOR");
  pty.emplace(true);
  ASSERT_TRUE(pty->ready());
  EXPECT_EQ(BiosEquipmentWord() & 0x30, 0x30);
  const std::pair<uint8_t, uint8_t> cells[] = {{'R', 0x1E}, {'U', 0x01}, {'I', 0x00}, {'N', 0x07}};
  for (size_t i = 0; i < 4; ++i) {
    VideoWrite(static_cast<uint16_t>((5 * 80 + 2 * i) * 2), cells[i].first);
    VideoWrite(static_cast<uint16_t>((5 * 80 + 2 * i) * 2 + 1), cells[i].second);
  }
  pty->Show(10000, 5);
  const std::string output = pty->Output();
  EXPECT_FALSE(std::regex_search(output, std::regex("\x1b\\[(3|4|9|10)[0-9]"))) << output;
  // Bold and reverse in one change of attributes.
  EXPECT_NE(output.find("\x1b[1;7mR"), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b[4mU"), std::string::npos) << output;
  EXPECT_EQ(output.find('I'), std::string::npos) << output;
}

// A terminal that is gone behaves like a used-up script: every read here gives Esc and a wait
// leaves a key ready, so the program is not stuck waiting for input that cannot come.
TEST_F(PtyFrontEnd, AHangUpWhileWaitingGivesEscFromThenOn) {
  pty->HangUp();
  EXPECT_EQ(ConsoleReadKey(), 27);
  EXPECT_TRUE(HostEndOfInput());
  EXPECT_EQ(ConsoleReadKey(), 27);
  KeyboardWaitForKey();  // returns at once
  EXPECT_TRUE(KeyboardKeyWaiting());
}

TEST_F(PtyFrontEnd, OnlyChangedCellsAreSent) {
  // Fills the whole screen. A row is 160 bytes, so offset / 160 % 7 + 1 gives each row one
  // attribute from 1 to 7, never 0, which would show nothing.
  const size_t screen = BytesOf([] {
    for (uint16_t offset = 0; offset < kVideoBytes; offset += 2) {
      VideoWrite(offset, static_cast<uint8_t>('A' + offset / 2 % 26));
      VideoWrite(offset + 1, static_cast<uint8_t>(offset / 160 % 7 + 1));
    }
  });
  // Offset 2441 is the attribute of row 15, column 20. The fill left 15 % 7 + 1 = 2 there, so 0x70
  // is a real change.
  const size_t gaugeStep = BytesOf([] { VideoWrite((15 * 80 + 20) * 2 + 1, 0x70); });
  // The fill already put A into the first cell, so this write changes nothing and no byte may
  // follow.
  const size_t nothing = BytesOf([] { VideoWrite(0, 'A'); });
  EXPECT_GT(screen, 2000u);
  EXPECT_GT(gaugeStep, 0u);
  EXPECT_LT(gaugeStep, 64u) << "one cell's attribute, not a redraw";
  EXPECT_EQ(nothing, 0u);
  // ncurses asks for the alternate screen as it starts; the front end leaves it again before
  // drawing anything.
  const std::string output = pty->Output();
  // Taking the last leave and the last enter means that a later return to the alternate screen
  // would be noticed as well.
  const size_t leave = output.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_GT(leave, output.rfind("\x1b[?1049h"));
  EXPECT_GT(output.find("ABCDEFGHIJ"), leave) << "drawn on the normal screen";
}

// The frames of a screen in the locale the user runs: UTF-8 glyphs, or without UTF-8 the
// terminal's own line-drawing set (xterm's acsc: smacs ESC ( 0, "lqk" for a box's top, "~" a
// bullet; it has no block, so the gauge's square is "#") and plain stand-ins, never a byte
// outside ASCII.
TEST_F(PtyFrontEnd, WithoutUtf8TheFramesUseTheTerminalsLineDrawingSet) {
  pty.reset();
  struct Case {
    const char* locale;
    bool utf8;
  };
  for (const Case c : {Case{"C", false}, Case{"C.UTF-8", true}}) {
    SCOPED_TRACE(c.locale);
    ResetInstallerForTest();
    // LC_ALL overrides LANG and the other LC_ variables, so the case holds whatever locale the
    // tests run in. It is set before emplace so that the front end starts with it.
    ScopedEnv all("LC_ALL", c.locale);
    pty.emplace();
    ASSERT_TRUE(pty->ready());
    // ┌──┐ over ╘═╛, a gauge's ■∙, é and ½.
    const uint8_t picture[] = {0xDA, 0xC4, 0xC4, 0xBF, ' ',  0xD4, 0xCD, 0xBE,
                               ' ',  0xFE, 0xF9, ' ',  0x82, ' ',  0xAB};
    for (size_t i = 0; i < sizeof picture; ++i) {
      VideoWrite(static_cast<uint16_t>((3 * 80 + 5 + i) * 2), picture[i]);
      VideoWrite(static_cast<uint16_t>((3 * 80 + 5 + i) * 2 + 1), 0x07);
    }
    pty->Show(10000, 5);
    // Copied before the pty is reset, since the checks below still need the text.
    const std::string output = pty->Output();
    pty.reset();
    // The cast matters where char is signed: 0xE2 would be negative, hence below 0x80, and would
    // pass as ASCII.
    const bool ascii = std::all_of(output.begin(), output.end(),
                                   [](char b) { return static_cast<uint8_t>(b) < 0x80; });
    if (c.utf8) {
      EXPECT_NE(output.find("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90 "
                            "\xe2\x95\x98\xe2\x95\x90\xe2\x95\x9b "
                            "\xe2\x96\xa0\xe2\x88\x99 \xc3\xa9 \xc2\xbd"),
                std::string::npos)
          << output;
      EXPECT_FALSE(ascii);
    } else {
      EXPECT_TRUE(ascii) << output;
      // ESC ( 0 switches to the line-drawing set and ESC ( B back to ASCII. The double frame ╘═╛
      // falls back to the single mqj, the square to #, é to e, and ½, which has no plain form, to
      // a question mark.
      EXPECT_NE(output.find("\x1b(0lqqk\x1b(B \x1b(0mqj\x1b(B #\x1b(0~\x1b(B e ?"),
                std::string::npos)
          << output;
    }
  }
}

// ---- In tmux ----

class TerminalInTmux : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the body of the test from running, so the tests below need no check
  // of their own.
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    SKIP_UNLESS_BUILT({kTerminalProbe});
  }
  // Runs the probe from the shell of a fresh pane and waits for its screen.
  static void StartProbe(Tmux& tmux, const std::string& arguments = "") {
    // A failed ASSERT leaves only this helper, not the test that called it, which is why the
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(tmux.started());
    // The echo runs once the probe has ended, so EXIT=0 on the pane means both that it is over and
    // how. The command line itself shows EXIT=$? and cannot be taken for it.
    tmux.Type(kProbe + " " + arguments + "; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("LAST KEY:")) << tmux.Capture();
  }
  // The terminal modes and the cursor as the shell finds them.
  static void ExpectTerminalUsable(Tmux& tmux) {
    // tr puts each mode on its own line, grep -x keeps exactly the three wanted, on or off, and
    // xargs joins them again. The -- is needed because the pattern begins with a dash.
    tmux.Type("stty -a | tr ' ' '\\n' | grep -xE -- '-?(icanon|echo|isig)' | xargs");
    // Each mode is listed as "-mode" when it is off.
    EXPECT_TRUE(tmux.WaitFor("\nisig icanon echo\n")) << tmux.Capture();
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "the cursor is visible";
  }
};

TEST_F(TerminalInTmux, GlyphsAndColoursAppearAsThemselves) {
  Tmux tmux(80, 25);
  ASSERT_NO_FATAL_FAILURE(StartProbe(tmux));
  const std::vector<std::string> lines = tmux.Lines();
  ASSERT_GE(lines.size(), 22u);
  EXPECT_EQ(lines[0], "VELOMAR TERMINAL PROBE");
  std::string frameTop = "  \xe2\x95\x92";  // ╒, then ═ up to the centred header
  for (int i = 0; i < 15; ++i) frameTop += "\xe2\x95\x90";
  // Sizes are in bytes, and a frame glyph takes 3 of them in UTF-8: 2 blanks, 16 glyphs and the 5
  // letters of FRAME make 55.
  EXPECT_EQ(lines[2].substr(0, frameTop.size() + 5), frameTop + "FRAME");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 3), "\xe2\x95\x95") << "╕";
  EXPECT_NE(lines[4].find("\xe2\x94\x8c\xe2\x94\x80"), std::string::npos) << "┌─";
  EXPECT_EQ(lines[10],
            "  \xe2\x96\xa0\xe2\x88\x99\xe2\x88\x99\xe2\x88\x99\xe2\x88\x99"
            "\xe2\x88\x99\xe2\x88\x99\xe2\x96\xa0")
      << "■∙∙∙∙∙∙■";
  EXPECT_EQ(lines[14], "  \xc3\xa9 \xc3\x9f \xc2\xbd \xe2\x98\xba \xe2\x99\xaa \xe2\x8c\x82")
      << "é ß ½ ☺ ♪ ⌂";
  std::vector<std::string> escaped;
  {
    // This capture keeps the colour sequences, and the loop cuts it into rows so that each row's
    // sequences can be looked up by its number.
    std::string all = tmux.Capture(true), line;
    for (char c : all) {
      if (c == '\n') {
        escaped.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
  }
  ASSERT_GE(escaped.size(), 15u);
  // Foregrounds in the DOS order (black, blue, green, cyan, red, ...), the bright ones too.
  for (const char* piece : {"\x1b[34mB", "\x1b[32mC", "\x1b[36mD", "\x1b[31mE", "\x1b[33mG",
                            "\x1b[90mI", "\x1b[94mJ", "\x1b[96mL", "\x1b[97mP"})
    EXPECT_NE(escaped[12].find(piece), std::string::npos) << piece << " in " << escaped[12];
  // The digit is the DOS background number, the sequence the terminal's. DOS has blue in bit 0 and
  // red in bit 2, terminals the reverse, so 1 becomes 44, 4 becomes 41 and 3 becomes 46, while 7
  // stays 47.
  for (const char* piece : {"\x1b[44m1", "\x1b[46m3", "\x1b[41m4", "\x1b[47m7"})
    EXPECT_NE(escaped[13].find(piece), std::string::npos) << piece << " in " << escaped[13];
  EXPECT_NE(escaped[13].find("\x1b[5m"), std::string::npos) << "blink";
  EXPECT_NE(escaped[0].find("44m"), std::string::npos) << "blue background " << escaped[0];
  EXPECT_NE(escaped[10].find("\x1b[30m\x1b[47m"), std::string::npos) << "the filled gauge cells";
}

// NO_COLOR has to remove the colours even on a terminal with many of them, while the screen type
// keeps its 8. Neither may receive the codes for bright colours, so brightness has to come as bold
// in both cases.
TEST_F(TerminalInTmux, NoColorAndEightColourTerminalsGetTheirForms) {
  struct Case {
    const char* term;
    std::vector<std::string> environment;
    bool monochrome;
  };
  const Case cases[] = {
      {"tmux-256color", {"NO_COLOR=1"}, true},
      {"screen", {}, false},
  };
  // Colours 0-7 and bright 0-7 (39 and 49 are the terminal's own colours).
  const std::regex colour("\x1b\\[(3|4|9|10)[0-7]m");
  const std::regex bright("\x1b\\[(9|10)[0-7]m");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Tmux tmux(80, 25, c.term, c.environment);
    ASSERT_NO_FATAL_FAILURE(StartProbe(tmux));
    const std::string screen = tmux.Capture(true);
    // Comparing with the negated flag checks both ways: colours must be absent in the monochrome
    // case and present in the other.
    EXPECT_EQ(std::regex_search(screen, colour), !c.monochrome) << screen;
    EXPECT_FALSE(std::regex_search(screen, bright)) << "8 colours at most: bright is bold";
    EXPECT_NE(screen.find("\x1b[1m"), std::string::npos) << "bright as bold";
    if (c.monochrome) {
      EXPECT_NE(screen.find("\x1b[7m"), std::string::npos) << "backgrounds as reverse video";
      EXPECT_NE(screen.find("\xe2\x96\xa0"), std::string::npos) << "the glyphs stay";
    }
  }
}

TEST_F(TerminalInTmux, KeysArriveAsTheirKeyCodes) {
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    Tmux tmux(80, 25, term);
    // None of the keys sent has code 999, so neither Enter nor Esc ends the probe and the complete
    // list can be compared.
    ASSERT_NO_FATAL_FAILURE(StartProbe(tmux, "--end 999"));
    // Two bursts, each within the 15 keys of the BIOS buffer (a longer paste: PtyFrontEnd).
    tmux.SendKeys({"F1", "F10", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "NPage"});
    // Waiting until the first ten keys are shown makes sure that they have been read before the
    // next ten are sent. Extended keys appear as scan code plus 128, so PgDn is 81 + 128 = 209.
    ASSERT_TRUE(tmux.WaitFor("KEYS: 187 196 200 208 203 205 199 207 201 209\n")) << tmux.Capture();
    tmux.SendKeys({"IC", "DC", "BSpace", "Escape", "C-c", "C-h", "Tab", "Enter"});
    // Two literals, because an a directly after \xa9 would be read as a further hex digit of the
    // escape.
    tmux.SendText(
        "\xc3\xa9"
        "a");
    EXPECT_TRUE(tmux.WaitFor("209 210 211 8 27 3 8 9 13 130 97\n")) << tmux.Capture();
  }
}

// At its exit the front end has to put the terminal's cursor where the program's own stood, on row
// 23. Otherwise the shell would write its EXIT line into the picture or leave a gap below it.
TEST_F(TerminalInTmux, TheLastScreenStaysAndTheShellFollowsAtTheCursor) {
  Tmux tmux(80, 25);
  ASSERT_NO_FATAL_FAILURE(StartProbe(tmux, "--hide-cursor"));
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0") << "shape 0900h hides the cursor";
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "drawn on the normal screen";
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Capture();
  const std::vector<std::string> lines = tmux.Lines();
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[0], "VELOMAR TERMINAL PROBE") << "the last screen stays";
  EXPECT_EQ(lines[21], "KEYS: 13");
  EXPECT_EQ(lines[22], "PROBE END");
  EXPECT_EQ(lines[23], "EXIT=0") << "the shell goes on at the crt cursor";
  ExpectTerminalUsable(tmux);
}

// While the cursor is hidden the terminal's cursor stays where the cells last sent left it; once
// the cursor shows, it stands at the crt cursor.
TEST_F(TerminalInTmux, AHiddenCursorShowsAtTheCrtCursor) {
  Tmux tmux(80, 25);
  ASSERT_NO_FATAL_FAILURE(StartProbe(tmux, "--hide-cursor --show-key 32"));
  tmux.SendText("ab");
  ASSERT_TRUE(tmux.WaitFor("KEYS: 97 98\n")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0");
  tmux.SendText(" ");
  ASSERT_TRUE(tmux.WaitFor("KEYS: 97 98 32\n")) << tmux.Capture();
  for (int tries = 0; tries < 100 && tmux.Format("#{cursor_flag}") != "1"; ++tries) usleep(20000);
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "the cursor shows";
  EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "0,22") << "at the crt cursor";
}

// The shell reports a program ended by a signal as 128 plus its number: 143 for SIGTERM, 129 for
// SIGHUP. The probe starts with a hidden cursor, so the check afterwards shows that the cursor is
// brought back as well as the line modes.
TEST_F(TerminalInTmux, ASignalRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Tmux tmux(80, 25);
    ASSERT_NO_FATAL_FAILURE(StartProbe(tmux, "--hide-cursor"));
    // The shell must have exactly one child, so that the signal goes to the probe and to nothing
    // else.
    const std::vector<int> children = tmux.ShellChildren();
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(kill(children[0], sig), 0);
    ASSERT_TRUE(tmux.WaitFor("EXIT=" + std::to_string(128 + sig))) << tmux.Capture();
    ExpectTerminalUsable(tmux);
  }
}

TEST_F(TerminalInTmux, ATerminalTooSmallAtStartGetsTheNoticeUntilItGrowsOrEscEndsIt) {
  {
    SCOPED_TRACE("grows");
    Tmux tmux(70, 20);
    ASSERT_TRUE(tmux.started());
    tmux.Type(kProbe + "; echo EXIT=$?");
    // Broken between words at the pane's 70 columns, with what to do.
    ASSERT_TRUE(
        tmux.WaitFor("velomar-install needs a terminal of at least 80x25 characters (this\n"
                     "one is 70x20): enlarge the window to at least 80x25, or press Esc to\n"
                     "end."))
        << tmux.Capture();
    tmux.SendKeys({"a"});  // not answered while the notice shows
    tmux.Resize(80, 25);
    ASSERT_TRUE(tmux.WaitFor("LAST KEY:")) << tmux.Capture();
    EXPECT_TRUE(tmux.WaitForAbsent("needs a terminal")) << tmux.Capture();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("KEYS: 13\n"), std::string::npos) << tmux.Capture();
  }
  {
    SCOPED_TRACE("Esc");
    Tmux tmux(80, 24);  // most terminals' default size
    ASSERT_TRUE(tmux.started());
    tmux.Type(kProbe + "; echo EXIT=$?");
    ASSERT_TRUE(tmux.WaitFor("\n80x24)")) << tmux.Capture();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitFor("\nEXIT=")) << tmux.Capture();
    // The refusal broken between words for the pane's 80 columns too.
    EXPECT_NE(tmux.Capture().find("velomar-install needs a terminal of at least 80x25 characters "
                                  "(this one is\n80x24)\nEXIT=200"),
              std::string::npos)
        << tmux.Capture();
    ExpectTerminalUsable(tmux);
  }
}

TEST_F(TerminalInTmux, WithoutTermTheMessageSaysSo) {
  Tmux tmux(80, 25);
  ASSERT_TRUE(tmux.started());
  // TERM is removed for the probe alone; the shell of the pane keeps its own.
  tmux.Type("env -u TERM " + kProbe + "; echo EXIT=$?");
  ASSERT_TRUE(tmux.WaitFor("\nEXIT=")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("velomar-install needs a terminal: TERM is not set\nEXIT=200"),
            std::string::npos)
      << tmux.Capture();
}

TEST_F(TerminalInTmux, ShrinkingShowsTheMessageUntilTheTerminalIsLargeEnoughAgain) {
  Tmux tmux(80, 25);
  ASSERT_NO_FATAL_FAILURE(StartProbe(tmux));
  tmux.Resize(60, 20);
  EXPECT_TRUE(
      tmux.WaitFor("velomar-install needs a terminal of at least 80x25\n"
                   "characters (this one is 60x20): enlarge the window to at\n"
                   "least 80x25."))
      << tmux.Capture();
  tmux.Resize(100, 30);
  EXPECT_TRUE(tmux.WaitFor("LAST KEY:")) << "every cell drawn again " << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForAbsent("needs a terminal")) << tmux.Capture();
  const std::string screen = tmux.Capture();
  EXPECT_NE(screen.find("VELOMAR TERMINAL PROBE"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\xe2\x95\x98"), std::string::npos) << "╘ " << screen;
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("EXIT=0")) << tmux.Capture();
}

// The x, key 120, makes the probe run a child that writes to the same terminal. The probe's
// picture in video memory does not change by that, yet the text has to be drawn over and the rows
// be back in their places.
TEST_F(TerminalInTmux, WhatAChildProgramWritesDoesNotStay) {
  Tmux tmux(80, 25);
  ASSERT_NO_FATAL_FAILURE(StartProbe(tmux, "--child-key 120"));
  tmux.SendText("x");
  ASSERT_TRUE(tmux.WaitFor("KEYS: 120")) << tmux.Capture();
  const std::vector<std::string> lines = tmux.Lines();
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[0], "VELOMAR TERMINAL PROBE") << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("CHILD WROTE"), std::string::npos) << tmux.Capture();
  EXPECT_NE(lines[2].find("FRAME"), std::string::npos);
  // Typed after the child has ended, these keys show that the front end reads the terminal again;
  // Enter then ends the probe.
  tmux.SendKeys({"a", "Enter"});
  EXPECT_TRUE(tmux.WaitFor("KEYS: 120 97 13")) << "keys still arrive after the child";
}

}  // namespace
