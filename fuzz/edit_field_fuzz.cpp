// Arbitrary key streams into EditField on a field of any width, row and column, against a model
// of the editor written from its key table: the field's cells, the edit position and the cursor,
// insert mode, the bell, the ending key and the text given back. No cell outside the field may
// change.
//
// Input: width, row, column, attribute code, display flag, then the field's first cells (width
// bytes), then the key stream (fuzz::KeyScript).
#include <string>
#include <vector>

#include "driver/installer_state.h"
#include "fuzz/fuzz_support.h"
#include "platform/bios.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/video.h"
#include "screen/field_editor.h"
#include "support/test_front_end.h"

namespace {

struct EditorModel {
  std::vector<uint8_t> cells;
  int pos = 0;
  bool insert = false;
  int bells = 0;
  int cursorColumn;  // screen column of the cursor
  int column;

  int Width() const { return static_cast<int>(cells.size()); }
  bool Free(int i) const { return cells[i] == ' ' || cells[i] == '_'; }
  // The crt unit leaves the cursor where it is for a column right of the screen.
  void Place() {
    if (column + pos <= 79) cursorColumn = column + pos;
  }

  // False once the key ends the edit.
  bool Key(uint8_t key) {
    const int last = Width() - 1;
    switch (key) {
      case 13:
      case 14:
      case 25:
      case 27:
      case 200:
      case 201:
      case 208:
      case 209:
        return false;
      case 199:
        pos = 0;
        Place();
        return true;
      case 207: {
        int end = Width();
        while (end > 0 && Free(end - 1)) --end;
        pos = end < last ? end : last;
        Place();
        return true;
      }
      case 203:
        insert = false;
        if (pos > 0) --pos, Place();
        return true;
      case 205:
        insert = false;
        if (pos < last) ++pos, Place();
        return true;
      case 8:
        if (pos == 0) return true;
        if (pos == last && cells[last] != ' ') {
          cells[last] = ' ';
        } else {
          cells[pos - 1] = ' ';
          --pos;
        }
        Place();
        return true;
      case 211:
        insert = false;
        if (pos < Width()) {
          for (int i = pos; i < last; ++i) cells[i] = cells[i + 1];
          cells[last] = ' ';
        }
        return true;
      case 210:
        insert = true;
        return true;
      default:
        break;
    }
    if (key >= 187 && key <= 196) return false;
    if (key < 32 || key > 126) return true;
    if (pos == Width()) {
      ++bells;
    } else if (!insert) {
      cells[pos++] = key;
      Place();
    } else if (Free(last)) {
      for (int i = last; i > pos; --i) cells[i] = cells[i - 1];
      cells[pos] = key;
      if (pos < last) ++pos;
      Place();
    }
    return true;
  }
};

uint8_t Mapped(uint8_t code, bool mono) {
  switch (code) {
    case 131:
      return mono ? 7 : 3;
    case 132:
      return mono ? 15 : 14;
    case 212:
      return 112;
    default:
      return code;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int width = 1 + data[0] % 80;
  const int row = data[1] % 25;
  const int column = data[2] % (81 - width);
  const uint8_t attr = data[3];
  const bool mono = data[4] & 1;
  size_t at = 5;
  if (size < at + width) return 0;

  fuzz::Reset(fuzz::KeyScript(data + at + width, size - at - width));
  TestFrontEnd().SetMonochrome(mono);
  Installer.MonoDisplay = mono;
  // A pattern on the field's row and the rows beside it, where a slip would land; the other rows
  // stay blank, and any change there shows too.
  for (int cell = (row > 0 ? row - 1 : 0) * 80; cell < (row < 24 ? row + 2 : 25) * 80; ++cell) {
    VideoWrite(static_cast<uint16_t>(cell * 2), static_cast<uint8_t>(cell * 7 + 1));
    VideoWrite(static_cast<uint16_t>(cell * 2 + 1), static_cast<uint8_t>(cell));
  }
  EditorModel model;
  model.column = column;
  model.cursorColumn = column;
  for (int i = 0; i < width; ++i) {
    VideoWrite(static_cast<uint16_t>((row * 80 + column + i) * 2), data[at + i]);
    model.cells.push_back(data[at + i]);
  }
  const std::string before = fuzz::Cells();

  uint8_t expectedKey = 27;  // once the keys run out every read gives Esc
  for (const uint8_t key : fuzz::KeyCodesOf(data + at + width, size - at - width)) {
    if (!model.Key(key)) {
      expectedKey = key;
      break;
    }
  }

  Text text;
  KeyCode key = 0;
  EditField(text, static_cast<uint8_t>(width), static_cast<uint8_t>(row),
            static_cast<uint8_t>(column), attr, key);
  fuzz::CheckCellAccesses();

  FUZZ_CHECK(key == expectedKey, std::to_string(key) + " for " + std::to_string(expectedKey));
  FUZZ_CHECK(text.length == width, std::to_string(text.length));
  FUZZ_CHECK(std::string(text.chars, text.chars + text.length) ==
                 std::string(model.cells.begin(), model.cells.end()),
             "the text given back");
  FUZZ_CHECK(TestFrontEnd().Bells() == model.bells, std::to_string(TestFrontEnd().Bells()));
  const std::string after = fuzz::Cells();
  for (int cell = 0; cell < 2000; ++cell) {
    const int i = cell - (row * 80 + column);
    if (i >= 0 && i < width) {
      FUZZ_CHECK(static_cast<uint8_t>(after[cell * 2]) == model.cells[i], "field cell");
      FUZZ_CHECK(static_cast<uint8_t>(after[cell * 2 + 1]) == Mapped(attr, mono), "field attr");
    } else {
      FUZZ_CHECK(after[cell * 2] == before[cell * 2] && after[cell * 2 + 1] == before[cell * 2 + 1],
                 "cell " + std::to_string(cell) + " outside the field changed");
    }
  }
  FUZZ_CHECK(HostCursorShape() == (mono ? 0x1414 : 0x0900), "cursor left on");
  FUZZ_CHECK(HostCursorRow() == row && HostCursorColumn() == model.cursorColumn,
             std::to_string(HostCursorRow()) + "," + std::to_string(HostCursorColumn()));
  return 0;
}
