/*
 * Reads and writes the text screen cell by cell for tests and builds models of whole screens to
 * compare it with. The cell functions go through VideoRead and VideoWrite on the real screen,
 * while the Put functions change just the model they are given. A test takes a Snapshot or builds
 * a model, draws the expected result into it and passes it to SameScreen with a fresh Snapshot.
 */
#include "support/screen_cells.h"

namespace {

// A cell takes two bytes, the character first and the attribute after it. With 80 columns, row 3,
// column 75 starts at (3 * 80 + 75) * 2 = 630.
uint16_t Offset(int row, int column) {
  return static_cast<uint16_t>((row * kScreenColumns + column) * 2);
}

}  // namespace

uint8_t CharAt(int row, int column) {
  return VideoRead(Offset(row, column));
}

uint8_t AttrAt(int row, int column) {
  return VideoRead(static_cast<uint16_t>(Offset(row, column) + 1));
}

void SetCell(int row, int column, uint8_t character, uint8_t attr) {
  VideoWrite(Offset(row, column), character);
  VideoWrite(static_cast<uint16_t>(Offset(row, column) + 1), attr);
}

void SetAttr(int row, int column, uint8_t attr) {
  VideoWrite(static_cast<uint16_t>(Offset(row, column) + 1), attr);
}

std::string RowText(int row, int column, int count) {
  std::string text;
  // Offset is linear, so a column past the row's end lands in the next row without extra code.
  for (int i = 0; i < count; ++i) text += static_cast<char>(CharAt(row, column + i));
  return text;
}

std::string TrimmedRowText(int row) {
  std::string text = RowText(row, 0, kScreenColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void FillScreen(uint8_t character, uint8_t attr) {
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column) SetCell(row, column, character, attr);
}

// Attributes are not looked at, so a coloured but empty area counts as blank.
bool BlankFromRow(int firstRow) {
  for (int row = firstRow; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      if (CharAt(row, column) != ' ') return false;
  return true;
}

Cell CellAt(int row, int column) {
  return {CharAt(row, column), AttrAt(row, column)};
}

ScreenModel Snapshot() {
  ScreenModel model;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      model[row][column] = CellAt(row, column);
  return model;
}

void ShowModel(const ScreenModel& model) {
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      SetCell(row, column, model[row][column].c, model[row][column].a);
}

ScreenModel BlankModel(uint8_t attr) {
  ScreenModel model;
  for (auto& row : model) row.fill(Cell{' ', attr});
  return model;
}

void Put(ScreenModel& model, int row, int column, const std::string& text, uint8_t attr) {
  // Counting in one flat index makes the text wrap by itself. Nothing checks the end, so the text
  // must fit before the last cell.
  int cell = row * kScreenColumns + column;
  // Taken as unsigned, frame characters such as 0xDA keep their value instead of turning negative.
  for (unsigned char character : text) {
    model[cell / kScreenColumns][cell % kScreenColumns] = {character, attr};
    ++cell;
  }
}

void PutBox(ScreenModel& model, int row, int column, int height, int width, uint8_t attr) {
  // The frame adds one cell on each side: height 20 and width 78 at row 2, column 0 reach row 23
  // and column 79.
  Put(model, row, column, "\xDA" + std::string(width, '\xC4') + "\xBF", attr);
  for (int i = 1; i <= height; ++i)
    Put(model, row + i, column, "\xB3" + std::string(width, ' ') + "\xB3", attr);
  // A negative height counts as 0, which puts the bottom line right under the top one.
  Put(model, row + (height > 0 ? height : 0) + 1, column,
      "\xC0" + std::string(width, '\xC4') + "\xD9", attr);
}

void PutHint(ScreenModel& model, const std::string& hint) {
  uint8_t attr = 3;
  int column = 0;
  for (char character : hint) {
    if (character == '\x01') {
      attr = attr == 3 ? 14 : 3;
      continue;
    }
    Put(model, 0, column++, std::string(1, character), attr);
  }
  // Filling stops before column 68, so the name at column 72 of the same row survives. A longer
  // hint gets no filling.
  for (; column < 68; ++column) Put(model, 0, column, " ", 7);
}

ScreenModel StandardScreenModel(uint8_t clearAttr, uint8_t text, const std::string& title,
                                const std::string& hint) {
  ScreenModel model = BlankModel(clearAttr);
  Put(model, 0, 72, "Velomar", 7);
  Put(model, 1, 68, "2208/Install", 7);
  PutBox(model, 2, 0, 20, 78, text);
  // Drawn after the box because the title overwrites part of its top line, just right of the
  // corner.
  Put(model, 2, 1, title, text);
  PutHint(model, hint);
  return model;
}

const char kGaugeScale[] = "0%           25%           50%           75%         100%";

void PutProgressGauge(ScreenModel& model, const std::string& label, uint8_t text, uint8_t bright) {
  PutBox(model, 12, 10, 4, 59, text);
  Put(model, 14, 12, kGaugeScale, text);
  std::string ticks(57, '\xF9');
  // The marks divide the 56 steps between first and last tick into quarters of 14.
  for (int mark : {0, 14, 28, 42, 56}) ticks[mark] = '\xFE';
  Put(model, 15, 12, ticks, bright);
  Put(model, 12, 11, label, text);
}

::testing::AssertionResult SameScreen(const ScreenModel& expected, const ScreenModel& actual) {
  // The int casts below matter because a uint8_t would be printed as a character.
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c)
      if (!(expected[r][c] == actual[r][c]))
        return ::testing::AssertionFailure()
               << "cell (" << r << ", " << c << ") is char " << int(actual[r][c].c) << " attr "
               << int(actual[r][c].a) << ", expected char " << int(expected[r][c].c) << " attr "
               << int(expected[r][c].a);
  return ::testing::AssertionSuccess();
}
