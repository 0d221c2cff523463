// The text screen in memory as the core writes it (platform/video.h), read and written by row and
// column from 0; and a model of a whole screen, written the way the primitives write the real
// one, to compare the real one with.
//
//   ScreenModel expected = Snapshot();
//   PutText("ABCDEFGHIJ", 3, 75, AttrBright);
//   Put(expected, 3, 75, "ABCDE", 14);
//   Put(expected, 4, 0, "FGHIJ", 14);
//   EXPECT_TRUE(SameScreen(expected, Snapshot()));
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

uint8_t CharAt(int row, int column);
uint8_t AttrAt(int row, int column);
void SetCell(int row, int column, uint8_t character, uint8_t attr);
void SetAttr(int row, int column, uint8_t attr);
// count characters from (row, column) on, as code page 437 bytes; a run past the end of a row
// goes on at the start of the next.
std::string RowText(int row, int column, int count);
// The same for a whole row, trailing blanks cut.
std::string TrimmedRowText(int row);
// Every cell holds the character in the attribute.
void FillScreen(uint8_t character, uint8_t attr);
// True when every character from row firstRow to the last is a blank.
bool BlankFromRow(int firstRow = 0);

struct Cell {
  uint8_t c = ' ';
  uint8_t a = 7;
  bool operator==(const Cell&) const = default;
};
using ScreenModel = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

Cell CellAt(int row, int column);
// The screen as it stands, and a model written into the cells.
ScreenModel Snapshot();
void ShowModel(const ScreenModel& model);
// Every cell a blank in the attribute.
ScreenModel BlankModel(uint8_t attr);
// Text from (row, column) on in the attribute, running on into the next row as PutText does.
void Put(ScreenModel& model, int row, int column, const std::string& text, uint8_t attr);
// A single-line frame of width inner cells and height inner rows (0: top and bottom only) with
// its top-left corner at (row, column) and its interior blank, as DrawBox draws it.
void PutBox(ScreenModel& model, int row, int column, int height, int width, uint8_t attr);
// The hint line as ShowHintLine writes it on row 0: ^A toggles between attributes 3 and 14 and
// takes no cell; blanks in attribute 7 follow up to column 67.
void PutHint(ScreenModel& model, const std::string& hint);
// The whole screen as StandardScreen leaves it on a screen cleared in clearAttr: the name and
// release at the top right, the frame over rows 2-23 in text with the title on it, the hint.
ScreenModel StandardScreenModel(uint8_t clearAttr, uint8_t text, const std::string& title,
                                const std::string& hint);
// The scale under a progress gauge's tick row, 57 cells.
extern const char kGaugeScale[];
// ProgressGauge's box with its label and scale in text, and the empty tick row in bright.
void PutProgressGauge(ScreenModel& model, const std::string& label, uint8_t text, uint8_t bright);
// The first cell where the screens differ, for a readable failure.
::testing::AssertionResult SameScreen(const ScreenModel& expected, const ScreenModel& actual);
