#include "driver/remembered_dirs.h"

#include "driver/file_services.h"
#include "driver/installer_state.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;

// Reads a text file a small block at a time, as the runtime's text files do.
struct TextReader {
  int16_t handle = -1;
  uint8_t block[128] = {};
  uint16_t filled = 0;
  uint16_t next = 0;

  // The next character without taking it; false at the end of the data.
  bool Peek(uint8_t& c) noexcept {
    if (next == filled) {
      filled = HandleRead(handle, sizeof block, block);
      next = 0;
      if (filled == 0) return false;
    }
    c = block[next];
    return true;
  }
  void Take() noexcept { ++next; }

  // The end of the file is also reported at a Ctrl-Z.
  bool AtEnd() noexcept {
    uint8_t c;
    return !Peek(c) || c == kCtrlZ;
  }

  // The characters up to a carriage return or Ctrl-Z, at most 255 of them; the rest of the line,
  // the carriage return and one line feed directly after it are skipped.
  Text ReadLine() noexcept {
    Text line;
    uint8_t c;
    while (Peek(c) && c != kCarriageReturn && c != kCtrlZ) {
      line.Push(c);
      Take();
    }
    if (Peek(c) && c == kCarriageReturn) {
      Take();
      if (Peek(c) && c == kLineFeed) Take();
    }
    return line;
  }
};

void WriteLine(int16_t handle, const Text& line) noexcept {
  static const uint8_t kLineEnd[2] = {kCarriageReturn, kLineFeed};
  // What a full disk keeps out is missing at the next start, where a missing line keeps its
  // default.
  (void)HandleWrite(handle, line.length, line.chars);
  (void)HandleWrite(handle, sizeof kLineEnd, kLineEnd);
}

}  // namespace

void LoadRememberedDirs() noexcept {
  TextReader reader;
  reader.handle = HandleOpenForReading(kRememberedDirsName);
  if (reader.handle < 0) return;
  if (!reader.AtEnd()) Installer.ReleaseDir = reader.ReadLine();
  if (!reader.AtEnd()) Installer.InstallDir = reader.ReadLine();
  (void)HandleClose(reader.handle);  // only read
}

void SaveRememberedDirs() noexcept {
  const int16_t handle = HandleCreate(kRememberedDirsName);
  if (handle < 0) return;
  WriteLine(handle, Installer.ReleaseDir);
  WriteLine(handle, Installer.InstallDir);
  (void)HandleClose(handle);
}
