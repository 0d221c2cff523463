#include "screen/terms_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/installer_state.h"
#include "platform/crt.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/key_code.h"
#include "screen/screen_primitives.h"
#include "support/installer_reset.h"
#include "support/program_exit.h"
#include "support/screen_cells.h"
#include "support/test_front_end.h"

namespace {

class TermsScreen : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  // A fresh start of the crt unit on a fresh screen, as the program makes it.
  static void Start() {
    ResetInstallerForTest();
    CrtInit();
  }
  // The keys, then a last burst that ShowTerms must leave for whatever comes next.
  static void Script(const std::string& keys) {
    ASSERT_TRUE(TestFrontEnd().ScriptKeys((keys + "\n\"z\"\n").c_str()));
  }
};

TEST_F(TermsScreen, AcceptsOnlyAgreeInAnyCaseAndEditsAgainOtherwise) {
  struct Case {
    const char* name;
    const char* keys;  // one burst per line
    const char* field;
    bool typedAhead = false;
  };
  // A refused answer keeps the screen open: "AGRE " fills five places but is not the word, so the
  // next burst is typed into the same field and replaces it.
  const Case cases[] = {
      {"lower case", "\"agree\" Enter", "agree"},
      {"F10 ends", "\"AGREE\" F10", "AGREE"},
      {"Up ends", "\"AGREE\" Up", "AGREE"},
      {"Left and Right stay in the field", "\"AGREE\" Left Right\nEnter", "AGREE"},
      {"four letters and a blank", "\"AGRE \" Enter\n\"agree\" Enter", "agree"},
      {"a leading blank", "\" AGREE\" Enter\n\"Agree\" Down", "Agree"},
      {"an empty answer", "Enter\n\"AGREE\" PgDn", "AGREE"},
      {"keys typed before the screen are discarded", "\"agree\" Enter", "agree", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.typedAhead) {
      // This key waits before ShowTerms runs. Were it taken as input, the field would start with q
      // and the comparison with "agree" would fail.
      ASSERT_TRUE(KeyboardStuff('q'));
    }
    Script(c.keys);

    EXPECT_EQ(RunToEnd([] { ShowTerms(); }), Returned());

    EXPECT_EQ(RowText(21, 62, 5), c.field);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AttrAt(21, 62 + i), MapAttr(AttrBright));
    // The screen ended on the last key of the answer, no earlier and no later.
    EXPECT_EQ(ReadKeyCode(), 'z');
  }
}

TEST_F(TermsScreen, ShowsTheTermsAndTheHighlightedPrompt) {
  Script("\"agree\" Enter");
  EXPECT_EQ(RunToEnd([] { ShowTerms(); }), Returned());

  EXPECT_EQ(RowText(0, 0, 22), "AGREEMENT: ESC-Cancel ");
  EXPECT_EQ(AttrAt(0, 0), 14);
  EXPECT_EQ(AttrAt(0, 13), 14);
  // The highlight ends with ESC in columns 11 to 13; the dash in column 14 is the first cell back
  // in attribute 3.
  EXPECT_EQ(AttrAt(0, 14), 3);
  EXPECT_EQ(RowText(2, 1, 27), "SOFTWARE LICENSE AGREEMENT\xC4");
  EXPECT_EQ(RowText(5, 2, 23), "TERMS and CONDITIONS:  ");
  EXPECT_EQ(AttrAt(5, 2), MapAttr(AttrBright));

  // The twelve lines of terms from column 25, ending by column 77, and the blank rows between.
  struct Row {
    int row;
    ScreenAttr attr;  // 0: a blank row
  };
  const Row rows[] = {{5, AttrText},   {6, AttrText},    {7, AttrText},    {8, 0},
                      {9, AttrBright}, {10, 0},          {11, AttrText},   {12, AttrText},
                      {13, AttrText},  {14, AttrText},   {15, AttrText},   {16, AttrText},
                      {17, 0},         {18, AttrBright}, {19, AttrBright}, {20, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    // Columns 25 to 78, so the last character is the one just past the widest line allowed.
    const std::string line = RowText(r.row, 25, 54);
    EXPECT_EQ(line.back(), ' ');  // column 78
    if (r.attr == 0) {
      EXPECT_EQ(line, std::string(54, ' '));
      continue;
    }
    EXPECT_NE(line[0], ' ');
    for (int c = 25; c < 78; ++c) {
      // Blanks between words are skipped, so their attribute is left unchecked.
      if (RowText(r.row, c, 1) == " ") continue;
      EXPECT_EQ(AttrAt(r.row, c), MapAttr(r.attr)) << c;
    }
  }

  EXPECT_EQ(RowText(21, 2, 59), "Type \"AGREE\" if you understand and accept ALL these terms: ");
  for (int c = 2; c <= 60; ++c) {
    // The prompt starts in column 2 with Type, a blank and a quote, which puts the five letters of
    // AGREE in columns 8 to 12; the quotes keep the plain attribute.
    const bool highlighted = c >= 8 && c <= 12;
    EXPECT_EQ(AttrAt(21, c), MapAttr(highlighted ? AttrBright : AttrText)) << c;
  }
}

TEST_F(TermsScreen, EscCancelsTheInstallationWhateverTheFieldHolds) {
  struct Case {
    const char* name;
    const char* keys;
  };
  const Case cases[] = {
      {"on an empty field", "Esc"},
      {"over AGREE", "\"AGREE\" Esc"},
      {"after a refused answer", "\"AGRE\" Enter\nEsc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Script(c.keys);
    EXPECT_EQ(RunToEnd([] { ShowTerms(); }), EndedWith(0));
    EXPECT_EQ(RowText(0, 0, 31), "Velomar installation cancelled.");
    EXPECT_TRUE(BlankFromRow(1));
  }
}

}  // namespace
