/*
 * Prints the screen's characters up to the cursor as UTF-8 text, collected in one string and
 * written at once.
 */
#include "platform/host/terminal/console_text.h"

#include <cstdio>
#include <string>

#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/video.h"

void WriteConsoleText() noexcept {
  const uint8_t* cells = VideoCells();
  const BiosCursor cursor = BiosCursorState();
  std::string out;
  for (int row = 0; row <= cursor.row; ++row) {
    // With the cursor at row 2, column 5: two whole rows, then five cells.
    const int width = row < cursor.row ? kScreenColumns : cursor.column;
    int end = width;
    // Trailing blanks and zeros are dropped, even just before the cursor.
    while (end > 0 && (cells[(row * kScreenColumns + end - 1) * 2] == ' ' ||
                       cells[(row * kScreenColumns + end - 1) * 2] == 0))
      --end;
    for (int column = 0; column < end; ++column)
      AppendUtf8(out, Cp437ToUnicode(cells[(row * kScreenColumns + column) * 2]));
    if (row < cursor.row) out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}
