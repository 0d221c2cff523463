// The keyboard: decoding what terminals send, key scripts, the BIOS buffer model and MS-DOS
// console input over it, and scripted delivery at waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/key_script.h"
#include "platform/host/terminal/keyboard_decode.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "support/installer_reset.h"
#include "support/screen_dump.h"
#include "support/test_front_end.h"

namespace {

// Builds the key word of a key without a character: the scan code goes in the high byte and the
// character byte stays 0. Extended(72), the Up key, is 0x4800.
constexpr uint16_t Extended(int scan) {
  return static_cast<uint16_t>(scan << 8);
}
// The shift binds tighter than the or, so Key(13, 0x1C) is 0x1C0D. The character must fit in the
// low byte, or it would spill into the scan code.
constexpr uint16_t Key(int character, int scan) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// Decodes a whole byte string as a terminal would deliver it, the last key final.
std::vector<uint16_t> DecodeAll(const std::string& bytes) {
  std::vector<uint16_t> keys;
  size_t at = 0;
  while (at < bytes.size()) {
    uint16_t key = 0;
    // Passing true says that no more bytes are coming, so an unfinished sequence at the end is
    // used up instead of waited for.
    const size_t used = DecodeTerminalKey(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                          bytes.size() - at, true, &key);
    // A result of 0 would leave the position where it is and the loop would never end.
    if (used == 0) break;
    at += used;
    // A key of 0 means that the bytes were used up without giving a key, as for an unknown
    // sequence; only real keys are kept.
    if (key != 0) keys.push_back(key);
  }
  return keys;
}

// Terminals send different bytes for the same key, so several rows share one result: F1 comes as
// ESC O P, ESC [ 1 1 ~ or ESC [ [ A. Modifier parameters are dropped, so Ctrl-Up (ESC [ 1 ; 5 A)
// is plain Up, and both 0x7F and 0x08 are Backspace.
TEST(TerminalKeyDecoding, TheSequencesOfXtermTmuxAndTheConsoleGiveThePcKeys) {
  struct Case {
    const char* bytes;
    uint16_t key;
  };
  // Characters beyond ASCII arrive as UTF-8 and become their code page 437 code with scan code 0:
  // C3 A9 is é, code 130, so the key word is 0x0082.
  const Case cases[] = {
      {"\x1bOP", Extended(59)},      {"\x1bOQ", Extended(60)},    {"\x1bOR", Extended(61)},
      {"\x1bOS", Extended(62)},      {"\x1b[11~", Extended(59)},  {"\x1b[12~", Extended(60)},
      {"\x1b[13~", Extended(61)},    {"\x1b[14~", Extended(62)},  {"\x1b[15~", Extended(63)},
      {"\x1b[17~", Extended(64)},    {"\x1b[18~", Extended(65)},  {"\x1b[19~", Extended(66)},
      {"\x1b[20~", Extended(67)},    {"\x1b[21~", Extended(68)},  {"\x1b[[A", Extended(59)},
      {"\x1b[[E", Extended(63)},     {"\x1b[A", Extended(72)},    {"\x1b[B", Extended(80)},
      {"\x1b[C", Extended(77)},      {"\x1b[D", Extended(75)},    {"\x1bOA", Extended(72)},
      {"\x1bOD", Extended(75)},      {"\x1b[H", Extended(71)},    {"\x1b[F", Extended(79)},
      {"\x1bOH", Extended(71)},      {"\x1bOF", Extended(79)},    {"\x1b[1~", Extended(71)},
      {"\x1b[7~", Extended(71)},     {"\x1b[4~", Extended(79)},   {"\x1b[8~", Extended(79)},
      {"\x1b[2~", Extended(82)},     {"\x1b[3~", Extended(83)},   {"\x1b[5~", Extended(73)},
      {"\x1b[6~", Extended(81)},     {"\x1b[1;5A", Extended(72)}, {"\x1b[3;2~", Extended(83)},
      {"\x1b[1;2P", Extended(59)},   {"\x1bO2P", Extended(59)},   {"\x1bOM", Key(13, 0x1C)},
      {"\x7f", Key(8, 0x0E)},        {"\x08", Key(8, 0x0E)},      {"\r", Key(13, 0x1C)},
      {"\t", Key(9, 0x0F)},          {"\x1b", Key(27, 0x01)},     {"\x03", Key(3, 0x2E)},
      {"\x0e", Key(14, 0x31)},       {"\x19", Key(25, 0x15)},     {"a", Key('a', 0x1E)},
      {"A", Key('A', 0x1E)},         {"1", Key('1', 0x02)},       {" ", Key(' ', 0x39)},
      {"\xc3\xa9", Key(130, 0)},     {"\xc3\x9f", Key(225, 0)},   {"\xc2\xbd", Key(171, 0)},
      {"\xe2\x96\xa0", Key(254, 0)}, {"\xc3\x87", Key(128, 0)},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> keys = DecodeAll(c.bytes);
    // Stops the test before keys[0] is read from an empty result, and also catches a sequence that
    // falls apart into several keys.
    ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(keys[0], c.key) << testing::PrintToString(std::string(c.bytes));
  }
}

// Runs the same bytes through the decoder twice. While more may come, it must use none of them, so
// that the caller can try again with a longer string; once they are final, it must use them all,
// or a caller's loop would stall on the tail.
TEST(TerminalKeyDecoding, UnfinishedSequencesWaitUnlessNoMoreIsComing) {
  struct Case {
    const char* bytes;
    uint16_t finalKey;  // when the bytes are all there will be; 0 for none
  };
  // Only the lone ESC turns into a key when nothing follows it. The other beginnings, including
  // one or two bytes of a longer UTF-8 character, are dropped without one.
  const Case cases[] = {
      {"\x1b", Key(27, 1)}, {"\x1b[", 0}, {"\x1b[2", 0},   {"\x1bO", 0},
      {"\x1b[1;5", 0},      {"\xc3", 0},  {"\xe2\x96", 0},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Starts as a value that no case expects, so a decoder that never writes the key fails the
    // rows that expect 0.
    uint16_t key = 1;
    EXPECT_EQ(DecodeTerminalKey(data, bytes.size(), false, &key), 0u)
        << testing::PrintToString(bytes) << " waits for more";
    EXPECT_EQ(DecodeTerminalKey(data, bytes.size(), true, &key), bytes.size())
        << testing::PrintToString(bytes) << " is used up";
    EXPECT_EQ(key, c.finalKey) << testing::PrintToString(bytes);
  }
}

// The literal with the euro sign is split before the b because a hex escape takes every hex digit
// that follows, and \xac would otherwise run on into it.
TEST(TerminalKeyDecoding, KeysFollowingEachOtherAndUnknownInputAreSeparated) {
  EXPECT_EQ(DecodeAll("\x1b[A\x1bOPx\x1b[3~"),
            (std::vector<uint16_t>{Extended(72), Extended(59), Key('x', 0x2D), Extended(83)}));
  // Unknown sequences, characters outside code page 437 and NUL give no key and take nothing
  // that follows.
  EXPECT_EQ(DecodeAll("\x1b[99~a\xe2\x82\xac"
                      "b\x1b[200~c"),
            (std::vector<uint16_t>{Key('a', 0x1E), Key('b', 0x30), Key('c', 0x2E)}));
  // The length is given because a string made from the bare literal would end at the NUL and hold
  // nothing to decode.
  EXPECT_EQ(DecodeAll(std::string("\0z", 2)), (std::vector<uint16_t>{Key('z', 0x2C)}));
  // A parameter of 20 digits gives no key and does not overflow (counted in 32 bits without a
  // limit it would end as 3, Del); with leading zeros a small one is still itself.
  EXPECT_EQ(DecodeAll("\x1b[20000000000000000003~x\x1b[00000000000000000003~"),
            (std::vector<uint16_t>{Key('x', 0x2D), Extended(83)}));
  // Esc typed just before a letter is the Esc key and the letter.
  EXPECT_EQ(DecodeAll("\x1bq"), (std::vector<uint16_t>{Key(27, 1), Key('q', 0x10)}));
}

// Each script line makes one burst, whether it holds names, quoted texts or both; blank lines and
// lines starting with # make none, and CR LF ends a line as LF does.
TEST(KeyScript, NamesAndQuotedTextsBecomeBurstsOfKeys) {
  struct Case {
    const char* script;
    std::vector<std::vector<uint16_t>> bursts;
  };
  // The scripts have escapes of their own beneath those of C++. An \x escape gives the character
  // code directly, so \x82 is 130, while é written as UTF-8 is converted to the same 130. \x7F
  // stays character 127 here, although a terminal's 0x7F byte decodes as Backspace.
  const Case cases[] = {
      {"Enter", {{Key(13, 0x1C)}}},
      {"Esc Tab Backspace", {{Key(27, 1), Key(9, 0x0F), Key(8, 0x0E)}}},
      {"F1 F10\nUp Down Left Right",
       {{Extended(59), Extended(68)}, {Extended(72), Extended(80), Extended(75), Extended(77)}}},
      {"Home End PgUp PgDn Ins Del",
       {{Extended(71), Extended(79), Extended(73), Extended(81), Extended(82), Extended(83)}}},
      {"Ctrl-A Ctrl-C Ctrl-N Ctrl-Y Ctrl-Z",
       {{Key(1, 0x1E), Key(3, 0x2E), Key(14, 0x31), Key(25, 0x15), Key(26, 0x2C)}}},
      {"\"AGREE\" Enter",
       {{Key('A', 0x1E), Key('G', 0x22), Key('R', 0x13), Key('E', 0x12), Key('E', 0x12),
         Key(13, 0x1C)}}},
      {"\"a b\"", {{Key('a', 0x1E), Key(' ', 0x39), Key('b', 0x30)}}},
      {"\"\\\"\\\\\\x82\\xC7\"", {{Key('"', 0x28), Key('\\', 0x2B), Key(130, 0), Key(199, 0)}}},
      {"\"\\x0D\\x01\\x09\\x1b\\x7F\"",
       {{Key(13, 0x1C), Key(1, 0x1E), Key(9, 0x0F), Key(27, 1), Key(127, 0)}}},
      {"\"\xc3\xa9\xe2\x96\xa0\"", {{Key(130, 0), Key(254, 0)}}},
      {"# a comment\n\n  \nEsc\n#Enter\n", {{Key(27, 1)}}},
      {"\"C:\\\\VL\"\r\nEnter\r\n",
       {{Key('C', 0x2E), Key(':', 0x27), Key('\\', 0x2B), Key('V', 0x2F), Key('L', 0x26)},
        {Key(13, 0x1C)}}},
  };
  for (const Case& c : cases) {
    std::vector<KeyBurst> bursts;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, bursts, error)) << c.script << ": " << error;
    EXPECT_EQ(bursts, c.bursts) << c.script;
  }
}

// The whole message is compared, so its wording and the line number, counted from 1, are part of
// what callers see. Names must match in case too: esc is refused where Esc is a key.
TEST(KeyScript, WhatItDoesNotUnderstandIsRefusedWithTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"Enter\nEnterr", "line 2: unknown key name \"Enterr\""},
      {"F11", "line 1: unknown key name \"F11\""},
      {"F0", "line 1: unknown key name \"F0\""},
      {"Ctrl-1", "line 1: unknown key name \"Ctrl-1\""},
      {"esc", "line 1: unknown key name \"esc\""},
      {"\"open", "line 1: a quoted text without its closing quote"},
      {"\"\\q\"", "line 1: an unknown escape in a quoted text"},
      {"\"\xe2\x82\xac\"", "line 1: a character outside code page 437"},
  };
  for (const Case& c : cases) {
    std::vector<KeyBurst> bursts;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, bursts, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// The key scripts keep their own spelling of the key table's names: as the table spells them,
// F1 to F10 with one or two digits, no Space (a blank is typed in quotes) and no Pause.
TEST(KeyScript, NamesAreTheKeyTablesAsSpelled) {
  std::vector<KeyBurst> bursts;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("F01 F09 Ctrl-Z", bursts, error)) << error;
  // Names on one line form a single burst of three keys. F01 is scan code 59, the same as F1, and
  // F09 is eight further on, 67.
  EXPECT_EQ(bursts, (std::vector<KeyBurst>{{Extended(59), Extended(67), Key(26, 0x2C)}}));
  for (const char* name : {"Space", "space", "ENTER", "Ctrl-a", "ctrl-A", "Pause", "F011"}) {
    bursts.clear();
    EXPECT_FALSE(ParseKeyScript(name, bursts, error)) << name;
    EXPECT_EQ(error, std::string("line 1: unknown key name \"") + name + "\"");
  }
}

// The keyboard is reached through free functions, so its state would carry over from one test to
// the next; each test therefore begins with a reset.
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallerForTest(); }
};

TEST_F(KeyboardTest, TheBufferHolds15KeysAndKeepsTheirOrder) {
  // Fills the buffer with a to o. A PC BIOS keeps keys in a ring of 16 words and leaves one unused
  // to tell full from empty, hence 15.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(KeyboardStuff(static_cast<uint16_t>('a' + i))) << i;
  EXPECT_FALSE(KeyboardStuff('z')) << "the 16th key finds the buffer full";
  EXPECT_EQ(HostStuffedText(), "abcdefghijklmno");
  EXPECT_TRUE(KeyboardKeyWaiting());
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_TRUE(KeyboardStuff('z')) << "reading makes room";
  // Asks before each read, because reading an empty buffer would wait for input. The z at the end
  // is the one stuffed after a read made room; the refused one left no trace.
  std::string read;
  while (KeyboardKeyWaiting()) read += static_cast<char>(ConsoleReadKey());
  EXPECT_EQ(read, "bcdefghijklmnoz");
}

// One key word takes two reads here. After the first, the scan code is held outside the buffer, so
// a key can be waiting that the buffer no longer shows.
TEST_F(KeyboardTest, AnExtendedKeyReadsAsZeroThenItsScanCode) {
  ASSERT_TRUE(KeyboardStuff(Extended(68)));
  ASSERT_TRUE(KeyboardStuff(Key('x', 0x2D)));
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_TRUE(KeyboardKeyWaiting()) << "the scan code is still to come";
  EXPECT_EQ(HostStuffedText(), "x") << "and the key has left the buffer";
  EXPECT_EQ(ConsoleReadKey(), 68);
  EXPECT_EQ(ConsoleReadKey(), 'x');
  EXPECT_FALSE(KeyboardKeyWaiting());
}

TEST_F(KeyboardTest, ScriptBurstsArriveOnlyWhenTheProgramWaitsWithAnEmptyBuffer) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"ab\"\nF10\n"));
  EXPECT_FALSE(KeyboardKeyWaiting()) << "a flush before the first wait finds nothing";
  // This read finds the buffer empty and so waits, which brings in the whole first burst; b is
  // then there without another wait.
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_TRUE(KeyboardKeyWaiting());
  EXPECT_EQ(ConsoleReadKey(), 'b');
  EXPECT_FALSE(KeyboardKeyWaiting()) << "the next burst waits for the next wait";
  // Waiting delivers the burst but reads nothing, so F10 can be seen whole in the buffer before
  // two reads take it apart.
  KeyboardWaitForKey();
  EXPECT_EQ(HostStuffedKeys(), (std::vector<uint16_t>{Extended(68)}));
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_EQ(ConsoleReadKey(), 68);
  // Using up the last burst does not end the input; that takes a further wait with nothing left to
  // deliver.
  EXPECT_FALSE(HostEndOfInput());
}

TEST_F(KeyboardTest, AfterTheScriptEveryReadIsEscAndWaitsEndWithoutSpinning) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"q\""));
  EXPECT_EQ(ConsoleReadKey(), 'q');
  // The script has run out, so the wait inside this read ends the input and the read gives Esc.
  EXPECT_EQ(ConsoleReadKey(), 27);
  EXPECT_TRUE(HostEndOfInput());
  EXPECT_EQ(ConsoleReadKey(), 27);
  // A wait brings one Esc, which a flush then takes: "wait, then flush" loops end.
  KeyboardWaitForKey();
  EXPECT_TRUE(KeyboardKeyWaiting());
  int flushed = 0;
  // The limit of 100 makes a keyboard that kept offering Esc fail the count below instead of
  // hanging the test.
  while (KeyboardKeyWaiting() && flushed < 100) {
    EXPECT_EQ(ConsoleReadKey(), 27);
    ++flushed;
  }
  EXPECT_EQ(flushed, 1);
  // Stuffed keys are still read before the Esc.
  ASSERT_TRUE(KeyboardStuff('V'));
  EXPECT_EQ(ConsoleReadKey(), 'V');
  EXPECT_EQ(ConsoleReadKey(), 27);
}

TEST_F(KeyboardTest, ABurstLongerThanTheBufferArrivesWhole) {
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"C:\\\\VELOMAR\\\\INSTALL\\\\HERE\" Enter\n\"x\""));
  std::string typed;
  // The path has 23 characters and Enter makes 24, nine more than the buffer holds, so the rest
  // must follow as reads make room.
  for (int i = 0; i < 24; ++i) typed += static_cast<char>(ConsoleReadKey());
  EXPECT_EQ(typed, "C:\\VELOMAR\\INSTALL\\HERE\r");
  EXPECT_EQ(ConsoleReadKey(), 'x');
  // On a PC a key that finds the buffer full sounds the bell; a long burst must not do so.
  EXPECT_EQ(TestFrontEnd().Bells(), 0);
}

TEST_F(KeyboardTest, EachWaitRecordsTheScreenBeforeTheBurst) {
  // Comes before the first read, since the records checked below are made at the waits.
  HostCaptureScreens();
  ASSERT_TRUE(TestFrontEnd().ScriptKeys("\"a\"\n\"b\""));
  // Even offsets hold characters and odd ones their attributes, so these two writes fill the top
  // left cell: X in attribute 0x1E.
  VideoWrite(0, 'X');
  VideoWrite(1, 0x1E);
  EXPECT_EQ(ConsoleReadKey(), 'a');
  // Written after the first wait, so this second cell may appear only in the second record.
  VideoWrite(2, 0xFE);
  EXPECT_FALSE(KeyboardKeyWaiting());  // a poll is not a wait
  EXPECT_EQ(ConsoleReadKey(), 'b');
  std::vector<ScreenDump> dumps;
  std::string error;
  ASSERT_TRUE(ParseScreenDumps(HostTakeScreenRecords(), dumps, &error)) << error;
  // Two waits, two records: the poll in between must add none. The checks below index both, so a
  // wrong count stops the test here.
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].number, 1);
  EXPECT_EQ(dumps[0].reason, "wait");
  // A record made at a wait has no exit code, which reads as -1.
  EXPECT_EQ(dumps[0].exitCode, -1);
  EXPECT_EQ(dumps[0].TrimmedRow(0), "X");
  EXPECT_EQ(dumps[0].AttrAt(0, 0), 0x1E);
  EXPECT_EQ(dumps[1].TrimmedRow(0), "X\xFE");
  // Code 0xFE of code page 437 is the black square, whose UTF-8 form is E2 96 A0; TrimmedRow gives
  // the raw code, while Contains is asked with the glyph.
  EXPECT_TRUE(dumps[1].Contains("X\xe2\x96\xa0")) << "found by its UTF-8 glyphs";
  EXPECT_EQ(dumps[1].number, 2);
}

}  // namespace
