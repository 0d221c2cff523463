/*
 * Formats the cell array and the BIOS cursor as one text record and passes it to a file, a string
 * in memory, or both. ScreenRecord only builds the text; ScreenRecordTake numbers it and hands it
 * out. The count, the capturing flag and the captured text are shared through Records until
 * ScreenRecordsReset.
 */
#include "platform/host/terminal/screen_dump.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/video.h"

namespace {

struct RecordState {
  int count = 0;
  bool capturing = false;
  std::string captured;
};
RecordState Records;

}  // namespace

std::string ScreenRecord(int number, const char* reason, int exitCode) {
  const uint8_t* cells = VideoCells();
  const BiosCursor cursor = BiosCursorState();
  char head[128];
  char code[16] = "-";
  if (exitCode >= 0) std::snprintf(code, sizeof code, "%d", exitCode);
  std::snprintf(head, sizeof head, "screen %d %s cursor %d %d shape %04X exit %s colour %d\n",
                number, reason, cursor.row, cursor.column, cursor.shape, code,
                TerminalMonochrome() ? 0 : 1);
  std::string out = head;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column)
      AppendUtf8(out, Cp437ToUnicode(cells[(row * kScreenColumns + column) * 2]));
    out += '\n';
  }
  static const char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // The attribute follows its character: row 1, column 2 is at (80 + 2) * 2 + 1 = 165.
      const uint8_t attr = cells[(row * kScreenColumns + column) * 2 + 1];
      out += kHex[attr >> 4];
      out += kHex[attr & 15];
    }
    out += '\n';
  }
  return out;
}

void ScreenRecordTake(const char* reason, int exitCode) noexcept {
  const char* path = std::getenv("VELOMAR_SCREENS");
  const bool toFile = path != nullptr && *path != '\0';
  // Leaving before the count goes up keeps the numbers free of gaps for screens nobody wanted.
  if (!toFile && !Records.capturing) return;
  const std::string record = ScreenRecord(++Records.count, reason, exitCode);
  if (Records.capturing) Records.captured += record;
  if (toFile) {
    // A file that cannot be opened is passed over, though the number is used up.
    if (FILE* file = std::fopen(path, "a")) {
      std::fwrite(record.data(), 1, record.size(), file);
      std::fclose(file);
    }
  }
}

void ScreenCaptureStart() {
  Records.capturing = true;
  Records.captured.clear();
}

std::string ScreenCaptureTake() {
  std::string taken;
  // The swap empties the capture but leaves it running, so the next call returns only later
  // records.
  taken.swap(Records.captured);
  return taken;
}

void ScreenRecordsReset() noexcept {
  Records.count = 0;
  Records.capturing = false;
  Records.captured.clear();
}
