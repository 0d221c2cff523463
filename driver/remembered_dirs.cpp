#include "driver/remembered_dirs.h"

#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "platform/dos_services.h"

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;

// Reads a text file a small block at a time, as the runtime's text files do.
struct TextReader {
  int16_t handle = -1;
  uint8_t block[128];  // filled before it is read
  uint16_t filled = 0;
  uint16_t next = 0;

  // The next character without taking it; false at the end of the data. Called from every
  // test of the text, so kept out of line: the MS-DOS program is short of room.
  [[gnu::noinline]] bool Peek(uint8_t& c) noexcept {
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
  // the carriage return and one line feed directly after it are skipped. ended tells whether the
  // line was read whole and ended with a carriage return and a line feed.
  Text ReadLine(bool& ended) noexcept {
    Text line;
    uint8_t c;
    bool cut = false;
    while (Peek(c) && c != kCarriageReturn && c != kCtrlZ) {
      cut = cut || line.length == Text::kCapacity;
      line.Push(c);
      Take();
    }
    ended = false;
    if (Peek(c) && c == kCarriageReturn) {
      Take();
      if (Peek(c) && c == kLineFeed) {
        Take();
        ended = !cut;
      }
    }
    return line;
  }
};

// Reads the file by the line rules over the two directories (a line that is there replaces its
// directory): -1 when it cannot be opened, 1 when it holds just the two lines the installer
// writes (each whole and ended with its line end, nothing after them) and 0 for anything else, such
// as what a power cut left part-written.
int ReadDirs(const char* name, Text& releaseDir, Text& installDir) noexcept {
  TextReader reader;
  reader.handle = HandleOpenForReading(name);
  if (reader.handle < 0) return -1;
  bool whole = false;
  if (!reader.AtEnd()) {
    bool first;
    releaseDir = reader.ReadLine(first);
    if (!reader.AtEnd()) {
      installDir = reader.ReadLine(whole);
      uint8_t c;
      whole = whole && first && !reader.Peek(c);  // not even a Ctrl-Z after the two lines
    }
  }
  (void)HandleClose(reader.handle);  // only read
  return whole ? 1 : 0;
}

bool WriteLine(int16_t handle, const Text& line) noexcept {
  static const uint8_t kLineEnd[2] = {kCarriageReturn, kLineFeed};
  return HandleWrite(handle, line.length, line.chars) == line.length &&
         HandleWrite(handle, sizeof kLineEnd, kLineEnd) == sizeof kLineEnd;
}

}  // namespace

void LoadRememberedDirs() noexcept {
  if (ReadDirs(kRememberedDirsName, Installer.ReleaseDir, Installer.InstallDir) >= 0) return;
  // Only the new file stands where a run was cut between putting the old one away and the new
  // one in its place; it counts when it is whole.
  Text releaseDir = Installer.ReleaseDir;
  Text installDir = Installer.InstallDir;
  if (ReadDirs(kPendingDirsName, releaseDir, installDir) > 0) {
    Installer.ReleaseDir = releaseDir;
    Installer.InstallDir = installDir;
  }
}

// The file is never written in place, where a power cut would leave it empty or cut off: the new
// content goes into the pending file, is committed to the disk, and then takes the old one's
// place (MS-DOS renames onto no existing name, so the old one goes first). One that already
// holds the two directories is left as it is.
void SaveRememberedDirs() noexcept {
  Text releaseDir;
  Text installDir;
  if (ReadDirs(kRememberedDirsName, releaseDir, installDir) > 0 &&
      releaseDir == Installer.ReleaseDir && installDir == Installer.InstallDir)
    return;
  const int16_t handle = HandleCreate(kPendingDirsName);
  if (handle < 0) return;
  bool whole = WriteLine(handle, Installer.ReleaseDir) && WriteLine(handle, Installer.InstallDir);
  whole = HandleCommit(handle) == 0 && whole;
  whole = HandleClose(handle) == 0 && whole;
  // A file that a full disk or a failing drive kept short never replaces a whole one.
  if (whole) {
    (void)DosDelete(kRememberedDirsName);  // often there is none
    whole = DosRename(kPendingDirsName, kRememberedDirsName) == 0;
  }
  if (!whole) (void)DosDelete(kPendingDirsName);
  DosResetDisk();
}
