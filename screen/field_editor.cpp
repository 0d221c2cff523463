#include "screen/field_editor.h"

#include "platform/crt.h"
#include "screen/precondition.h"
#include "screen/text_helpers.h"

namespace {

// The field's cells and the edit position; pos reaches width only after overwrite mode filled
// the last cell, with the cursor just right of the field.
struct Field {
  uint8_t width;
  uint8_t row;
  uint8_t column;
  int pos = 0;
  bool insertMode = false;

  uint8_t Cell(int i) const noexcept { return GetCell(row, column + i); }
  void Put(int i, uint8_t c) const noexcept {
    PutChar(c, row, static_cast<uint8_t>(column + i), AttrField);
  }
  // Blanks and underscores are empty cells.
  bool IsFree(int i) const noexcept { return Cell(i) == ' ' || Cell(i) == '_'; }
  Text Contents() const noexcept {
    Text text;
    for (int i = 0; i < width; ++i) text.Push(Cell(i));
    return text;
  }
  // A position right of the screen's last column leaves the cursor where it was.
  void PlaceCursor() const noexcept { CrtGotoXY(column + pos + 1, row + 1); }
};

bool IsEndingKey(KeyCode key) noexcept {
  switch (key) {
    case kKeyEnter:
    case kKeyCtrlN:
    case kKeyCtrlY:
    case kKeyEsc:
    case kKeyUp:
    case kKeyPgUp:
    case kKeyDown:
    case kKeyPgDn:
      return true;
    default:
      return key >= kKeyF1 && key <= kKeyF10;
  }
}

void SoundBell() noexcept {
  Text bell;
  bell.Push(7);
  CrtWrite(bell);
}

void Backspace(Field& f) noexcept {
  if (f.pos == 0) return;
  const int last = f.width - 1;
  if (f.pos == last && f.Cell(last) != ' ') {
    // On a last cell that holds a character (an underscore is one here: only the questions
    // whether a cell is free count it as empty) the cursor cannot step left of it without
    // skipping that character, so the character under the cursor goes and the cursor stays;
    // the next Backspace finds the cell blank and goes on leftwards.
    f.Put(last, ' ');
  } else {
    f.Put(f.pos - 1, ' ');
    --f.pos;
  }
  f.PlaceCursor();
}

void Delete(Field& f) noexcept {
  if (f.pos >= f.width) return;
  for (int i = f.pos; i < f.width - 1; ++i) f.Put(i, f.Cell(i + 1));
  f.Put(f.width - 1, ' ');
}

void Type(Field& f, uint8_t c) noexcept {
  if (f.pos == f.width) {
    SoundBell();
    return;
  }
  if (!f.insertMode) {
    f.Put(f.pos, c);
    ++f.pos;
    f.PlaceCursor();
    return;
  }
  const int last = f.width - 1;
  if (!f.IsFree(last)) return;  // the field is full: dropped without a sound
  for (int i = last; i > f.pos; --i) f.Put(i, f.Cell(i - 1));
  f.Put(f.pos, c);
  if (f.pos < last) ++f.pos;
  f.PlaceCursor();
}

}  // namespace

void EditField(Text& text, uint8_t width, uint8_t row, uint8_t column, ScreenAttr attr,
               KeyCode& key) noexcept {
  VELOMAR_PRE(width >= 1 && column + width <= 80 && row < 25);
  Field f{width, row, column};
  PaintAttr(width, row, column, AttrField);
  f.PlaceCursor();
  CursorOn();

  bool done = false;
  KeyCode last = 0;
  while (!done) {
    last = ReadKeyCode();
    if (IsEndingKey(last)) {
      done = true;
      continue;
    }
    switch (last) {
      case kKeyHome:
        f.pos = 0;
        f.PlaceCursor();
        break;
      case kKeyEnd: {
        const int end = TrimRight(f.Contents()).length;
        f.pos = end < width - 1 ? end : width - 1;
        f.PlaceCursor();
        break;
      }
      case kKeyLeft:
        f.insertMode = false;
        if (f.pos > 0) {
          --f.pos;
          f.PlaceCursor();
        }
        break;
      case kKeyRight:
        f.insertMode = false;
        if (f.pos < width - 1) {
          ++f.pos;
          f.PlaceCursor();
        }
        break;
      case kKeyBackspace:
        Backspace(f);
        break;
      case kKeyDel:
        f.insertMode = false;
        Delete(f);
        break;
      case kKeyIns:
        f.insertMode = true;
        break;
      default:
        if (last >= 32 && last <= 126) Type(f, last);
        break;  // any other key is ignored
    }
  }

  text = f.Contents();
  key = last;
  PaintAttr(width, row, column, attr);
  CursorOff();
}
