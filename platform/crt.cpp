// The crt screen unit over the video cells, the BIOS and the keyboard.
#include "platform/crt.h"

#include "platform/cells.h"
#include "platform/keyboard.h"
#include "platform/video.h"

// Draws text by writing character and attribute byte pairs to video cells, with the window, cursor
// and current attribute held in this one shared state. Console output passes through
// ConsoleCharacter, which acts on control codes, moves the cursor held here and scrolls the
// window; the BIOS cursor is brought into line once the whole text is out. Fast writes and frames
// take screen positions and use neither window nor cursor. CrtInit fills the state from the BIOS
// and the screen, so it belongs before the calls that rely on them.
CrtState Crt;

namespace {

// Double lines at the top and bottom, single ones at the sides: ╒═╕ │ │ ╘═╛.
constexpr FrameGlyphs kFrame = {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE};

// The cell of a 1-based screen position (platform/cells.h).
int32_t CellAt(int row, int column) noexcept {
  return CellIndex(row - 1, column - 1);
}

uint16_t CellOffset(int row, int column) noexcept {
  return static_cast<uint16_t>(CellAt(row, column) * 2);
}

void BlankRow(int row, uint8_t attr) noexcept {
  for (int column = Crt.windowLeft; column <= Crt.windowRight; ++column)
    PutCell(CellAt(row, column), ' ', attr);
}

// Copies the window's part of row from to row to.
void CopyRow(int from, int to) noexcept {
  for (int column = Crt.windowLeft; column <= Crt.windowRight; ++column) {
    const uint16_t source = CellOffset(from, column);
    PutCell(CellAt(to, column), VideoRead(source), VideoRead(source + 1));
  }
}

// The BIOS counts from 0 and the state from 1, hence the subtraction. Code that changes the cursor
// fields has no visible effect on the hardware cursor until this runs.
void SyncBiosCursor() noexcept {
  BiosSetCursorPosition(static_cast<uint8_t>(Crt.cursorY - 1),
                        static_cast<uint8_t>(Crt.cursorX - 1));
}

// The console's line feed: down one row, the window scrolling up at its bottom.
void LineFeed() noexcept {
  if (Crt.cursorY < Crt.windowBottom) {
    ++Crt.cursorY;
    return;
  }
  // Top to bottom, so that each row is copied up before it is itself overwritten. The cursor row
  // stays as it is.
  for (int row = Crt.windowTop; row < Crt.windowBottom; ++row) CopyRow(row + 1, row);
  BlankRow(Crt.windowBottom, Crt.textAttr);
}

void ConsoleCharacter(uint8_t c) noexcept {
  switch (c) {
    case 7:
      BiosBell();
      return;
    case 8:
      if (Crt.cursorX > Crt.windowLeft) --Crt.cursorX;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      Crt.cursorX = Crt.windowLeft;
      return;
    default:
      break;
  }
  PutCell(CellAt(Crt.cursorY, Crt.cursorX), c, Crt.textAttr);
  if (Crt.cursorX < Crt.windowRight) {
    ++Crt.cursorX;
  } else {
    Crt.cursorX = Crt.windowLeft;
    LineFeed();
  }
}

// Writes characters into consecutive cells from a 1-based screen position, the attribute of
// each chosen by attrOf; nothing from a position off the screen, nothing past its end.
template <typename AttrOf>
void WriteCells(const Text& text, int row, int column, AttrOf attrOf) noexcept {
  if (row < 1 || column < 1 || row > kScreenRows || column > kScreenColumns) return;
  int32_t cell = CellAt(row, column);
  for (int i = 1; i <= text.length; ++i) {
    uint8_t attr;
    if (!attrOf(text.At(i), &attr)) continue;
    PutCell(cell++, text.At(i), attr);
  }
}

}  // namespace

void CrtInit() noexcept {
  Crt.currentDisplay = BiosDisplayAdapter();
  Crt.windowLeft = 1;
  Crt.windowTop = 1;
  Crt.windowRight = kScreenColumns;
  Crt.windowBottom = kScreenRows;
  const uint16_t position = BiosCursorPosition();
  Crt.cursorY = static_cast<uint8_t>((position >> 8) + 1);
  Crt.cursorX = static_cast<uint8_t>((position & 0xFF) + 1);
  // Needs the cursor fields set just above, since it reads the attribute byte of the cell under
  // the cursor.
  Crt.textAttr = VideoRead(CellOffset(Crt.cursorY, Crt.cursorX) + 1);
}

void CrtClearScreen() noexcept {
  for (int row = Crt.windowTop; row <= Crt.windowBottom; ++row) BlankRow(row, Crt.textAttr);
  Crt.cursorX = Crt.windowLeft;
  Crt.cursorY = Crt.windowTop;
  SyncBiosCursor();
}

void CrtWindow(int x1, int y1, int x2, int y2) noexcept {
  // One-cell windows pass, as equal corners are allowed. Checking first also keeps the narrowing
  // casts below in range.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  Crt.windowLeft = static_cast<uint8_t>(x1);
  Crt.windowTop = static_cast<uint8_t>(y1);
  Crt.windowRight = static_cast<uint8_t>(x2);
  Crt.windowBottom = static_cast<uint8_t>(y2);
  Crt.cursorX = Crt.windowLeft;
  Crt.cursorY = Crt.windowTop;
  SyncBiosCursor();
}

void CrtFramedWindow(int x1, int y1, int x2, int y2, uint8_t frameAttr, uint8_t headerAttr,
                     const Text& header) noexcept {
  // A frame needs two distinct columns and rows on the screen.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 >= x2 || y1 >= y2) return;
  const int inner = x2 - x1 - 1;
  DrawFrame(y1 - 1, x1 - 1, y2 - y1 - 1, inner, kFrame, frameAttr, false);
  const int length = header.length < inner ? header.length : inner;
  const int start = x1 + 1 + (inner - length) / 2;
  for (int i = 0; i < length; ++i) PutCell(CellAt(y1, start + i), header.chars[i], headerAttr);
}

void CrtGotoXY(int x, int y) noexcept {
  const int column = Crt.windowLeft + x - 1;
  const int row = Crt.windowTop + y - 1;
  if (x < 1 || y < 1 || column > Crt.windowRight || row > Crt.windowBottom) return;
  Crt.cursorX = static_cast<uint8_t>(column);
  Crt.cursorY = static_cast<uint8_t>(row);
  SyncBiosCursor();
}

// Checks against the screen, not the window, so the cursor may end up outside the window.
void CrtGotoXYAbs(int x, int y) noexcept {
  if (x < 1 || y < 1 || x > kScreenColumns || y > kScreenRows) return;
  Crt.cursorX = static_cast<uint8_t>(x);
  Crt.cursorY = static_cast<uint8_t>(y);
  SyncBiosCursor();
}

void CrtDelLine() noexcept {
  // The cursor can lie outside the window after CrtGotoXYAbs; nothing is deleted then.
  if (Crt.cursorY < Crt.windowTop || Crt.cursorY > Crt.windowBottom) return;
  for (int row = Crt.cursorY; row < Crt.windowBottom; ++row) CopyRow(row + 1, row);
  BlankRow(Crt.windowBottom, Crt.textAttr);
}

bool CrtKeyPressed() noexcept {
  return KeyboardKeyWaiting();
}

void CrtWaitForKey() noexcept {
  KeyboardWaitForKey();
}

void CrtFastWrite(const Text& text, int row, int column, uint8_t attr) noexcept {
  WriteCells(text, row, column, [attr](uint8_t, uint8_t* out) {
    *out = attr;
    return true;
  });
}

void CrtFlexWrite(const Text& text, int row, int column, const uint8_t attrs[4]) noexcept {
  int active = 0;
  WriteCells(text, row, column, [&active, attrs](uint8_t c, uint8_t* out) {
    if (c >= 1 && c <= 3) {
      // A different marker switches directly: after 1, a 2 selects attrs[2], and a second 2
      // returns to attrs[0], not to attrs[1].
      active = active == c ? 0 : c;
      return false;
    }
    *out = attrs[active];
    return true;
  });
}

void CrtTextColor(uint8_t colour) noexcept {
  // From 0x17, colour 20 keeps background 0x10, takes foreground 4 and adds blink, giving 0x94.
  Crt.textAttr =
      static_cast<uint8_t>((Crt.textAttr & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

uint8_t CrtMapColor(uint8_t attr) noexcept {
  const uint8_t mode = BiosVideoMode();
  if (mode != 0 && mode != 2 && mode != 7) return attr;
  // Of like appearance on a monochrome or grey display: any background becomes reverse video;
  // on black, a bright foreground stays bright, black stays invisible and every other colour is
  // normal text. Blink is kept.
  const uint8_t blink = attr & 0x80;
  const uint8_t foreground = attr & 0x0F;
  const uint8_t background = attr >> 4 & 0x07;
  // Background is tested first, so it outweighs the foreground: 0x1E becomes 0x70, while on black
  // 0x0E becomes 0x0F and 0x04 becomes 0x07.
  if (background != 0) return 0x70 | blink;
  if (foreground == 0) return blink;
  return (foreground & 0x08 ? 0x0F : 0x07) | blink;
}

void CrtSetBorder(uint8_t attr) noexcept {
  if (Crt.currentDisplay == kAdapterMonochrome || BiosVideoMode() > 3) return;
  BiosSetBorder(attr >> 4 & 0x07);
}

void CrtStuffKeyboard(const Text& keys) noexcept {
  const int count = keys.length < 16 ? keys.length : 16;
  // A key that finds the buffer full is dropped; the rest are still tried.
  for (int i = 1; i <= count; ++i) (void)KeyboardStuff(keys.At(i));
}

void CrtWrite(const Text& text) noexcept {
  for (int i = 1; i <= text.length; ++i) ConsoleCharacter(text.At(i));
  SyncBiosCursor();
}

// When the text has just filled a row, the cursor has already wrapped, so the line feed here
// leaves an empty row.
void CrtWriteLn(const Text& text) noexcept {
  CrtWrite(text);
  CrtWrite("\r\n");
}

void CrtWriteNumber(int32_t value) noexcept {
  char digits[12];
  int count = 0;
  // Negated as unsigned, so that the most negative value prints too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Runs at least once, so that zero prints as "0". The digits come out lowest first and are
  // appended in reverse below; ten digits at most fit the buffer.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text text;
  if (value < 0) text += '-';
  while (count > 0) text += digits[--count];
  CrtWrite(text);
}
