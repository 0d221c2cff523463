/*
 * Checks the helpers that build and cut Text values, strings with a length count of at most 255
 * and a closing zero.
 */
#include "screen/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by the length count, so the comparison does not stop at a zero character.
std::string Str(const Text& t) {
  return std::string(t.Asciiz(), t.length);
}

TEST(Text, CutsAt255Characters) {
  const std::string long300(300, 'x');
  Text t(long300.c_str());
  EXPECT_EQ(t.length, 255);
  // Adding to a full Text drops the addition, and index 255 stays free for the closing zero.
  t += Text("more");
  EXPECT_EQ(t.length, 255);
  EXPECT_EQ(t.chars[255], 0);  // still ASCIIZ
  EXPECT_EQ(Replicate('-', 300).length, 255);
}

TEST(TextHelpers, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(Str(UpperCase("c:\\velomar\\x")), "C:\\VELOMAR\\X");
  Text accented("\x82z{");  // code page 437 e-acute stays
  EXPECT_EQ(Str(UpperCase(accented)), "\x82Z{");
}

// Blanks and underscores are both stripped, in any mix, but only from the right end.
TEST(TextHelpers, TrimRight) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\VL ___  ", "C:\\VL"}, {"_ _ ", ""}, {"A B", "A B"}, {"", ""}, {"  _A_", "  _A"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(TrimRight(c.in)), c.out) << c.in;
}

TEST(TextHelpers, PadOrCut) {
  EXPECT_EQ(Str(PadOrCut("ABC", 5)), "ABC  ");
  EXPECT_EQ(Str(PadOrCut("ABCDEF", 4)), "ABCD");
  EXPECT_EQ(Str(PadOrCut("ABC", 3)), "ABC");
  EXPECT_EQ(Str(PadOrCut("ABC", 0)), "");
  // A negative width acts like zero.
  EXPECT_EQ(Str(PadOrCut("ABC", -3)), "");
  EXPECT_EQ(PadOrCut("", 255).length, 255);
}

TEST(TextHelpers, CentreSendsTheOddBlankLeft) {
  // Three trailing blanks: two go left and one stays right.
  EXPECT_EQ(Str(Centre("AB   ")), "  AB ");
  EXPECT_EQ(Str(Centre("AB    ")), "  AB  ");
  EXPECT_EQ(Str(Centre("ABC")), "ABC");
  EXPECT_EQ(Str(Centre("A_B__ ")), " A_B__");  // only blanks count as fill
  // Texts outside the callers' form keep their length.
  EXPECT_EQ(Str(Centre(" AB")), " AB");
  EXPECT_EQ(Str(Centre("")), "");
  // The callers' form: a message padded to a screen width.
  const Text line = Centre(PadOrCut("Press any key to begin installation procedure", 80));
  EXPECT_EQ(line.length, 80);
  // The message has 45 characters, which leaves 35 blanks: 18 left, 17 right.
  EXPECT_EQ(Str(line).find("Press"), 18u);
}

TEST(TextHelpers, DirectoryPart) {
  EXPECT_EQ(Str(DirectoryPart("C:\\VL\\VL01*.1*")), "C:\\VL\\");
  EXPECT_EQ(Str(DirectoryPart("VL.EXE")), "");
  EXPECT_EQ(Str(DirectoryPart("\\X")), "\\");
  // Only a backslash ends the directory part; a drive colon alone does not.
  EXPECT_EQ(Str(DirectoryPart("C:NAME")), "");
  EXPECT_EQ(Str(DirectoryPart("DATA\\*.VL?")), "DATA\\");
}

TEST(TextHelpers, Replicate) {
  EXPECT_EQ(Str(Replicate(0xC4, 0)), "");
  EXPECT_EQ(Str(Replicate(0xC4, 3)), "\xC4\xC4\xC4");
}

}  // namespace
