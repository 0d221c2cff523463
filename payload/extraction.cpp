#include "payload/extraction.h"

#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "payload/release_layout.h"
#include "payload/release_names.h"
#include "payload/unscramble.h"
#include "platform/dos_services.h"
#include "screen/screen_primitives.h"

namespace {

// The name an entry is written under: its own, but the program's pending one.
const char* OutputName(int entry) noexcept {
  return entry == kInstalledProgramEntry ? kPendingProgramName : BuiltInFileName(entry);
}

// Gives the file the release's date and time through the handle that wrote it (the date set
// stays when the handle closes, as MS-DOS keeps a date set by function 57h), and commits it:
// MS-DOS keeps directory entries and the allocation table in its buffers, where a power cut would
// lose a file that the gauge has long passed. A failed stamp leaves the time of its creation;
// false when the commit failed, so that the file may not be on the disk as written.
bool StampFile(int16_t handle) noexcept {
  (void)DosSetFileDateTime(handle, kReleaseDatePacked, kReleaseTimePacked);  // the contents stand
  return HandleCommit(handle) == 0;
}

}  // namespace

// When the output cannot be created (a read-only file of the same name, a full directory), nothing
// is written and the file already there keeps its contents and date; the entry is still read pass
// by pass, so the loop ends by its count, but with nothing written BytesToExtract keeps those
// bytes and the gauge stays short of full. After a short write (a full disk) nothing more goes to
// that file, and the part written is removed again: a cut-off program must not stay behind
// looking like one that came out whole (with the release's date), and its room goes back to the
// files that follow. What follows is read and counted the same way. A short read (a release that
// lost its end) keeps what was read, every byte in its place; an entry whose place cannot be
// reached reads as one past the end, so its file comes out empty. A read or a close that fails,
// or a commit, removes the file as a short write does.
bool ExtractEntry(int entry) noexcept {
  return ExtractEntryAs(entry, BuiltInFileName(entry));
}

bool ExtractEntryAs(int entry, const char* name) noexcept {
  const uint8_t key = EntryKey(entry);
  BufferByte* buffer = TransferBuffer();

  const int16_t output = HandleCreate(name);
  bool writing = output >= 0;
  // Where the entry's place cannot be reached, nothing is read, as at the end of the file: the
  // release stands where the last entry ended.
  const bool reading = HandleSeek(Installer.ReleaseHandle, EntryOffset(entry)) >= 0;
  int32_t remainder = EntrySize(entry);
  bool whole = writing && remainder >= 0;
  // The gauge is painted on the first pass, then only when a pass fills another cell.
  int16_t painted = -1;
  do {
    const uint16_t chunk = remainder > kTransferBufferSize ? kTransferBufferSize
                           : remainder > 0                 ? static_cast<uint16_t>(remainder)
                                                           : 0;
    remainder -= chunk;
    // A read that fails (a disk error, not the end of the file) gives nothing that may be
    // written: the file goes as after a short write.
    const int32_t got = reading ? DosRead(Installer.ReleaseHandle, chunk, buffer) : 0;
    if (got < 0) writing = false;
    const uint16_t n = got < 0 ? 0 : static_cast<uint16_t>(got);
    if (n != chunk) whole = false;
    Unscramble(buffer, n, key);
    uint16_t written = 0;
    if (writing) {
      written = HandleWrite(output, n, buffer);
      if (written != n) writing = whole = false;
    }
    Installer.BytesToExtract -= written;
    // The gauge measures the whole release file: the header area counts as done from the start.
    const uint8_t cells = GaugeCells(Installer.TotalLength, Installer.BytesToExtract);
    if (cells != painted) PaintAttr(cells, kGaugeRow, kGaugeColumn, AttrField);
    painted = cells;
  } while (remainder > 0);

  if (output >= 0) {
    // A commit that fails may have lost what was written, and so may a close (a network drive
    // says so only there).
    if (writing && !StampFile(output)) writing = whole = false;
    if (HandleClose(output) != 0) writing = whole = false;
    // Created but not written whole: cut off.
    if (!writing) (void)DosDelete(name);  // the entry is reported either way
  }
  return whole;
}

EntrySet ExtractAll() noexcept {
  EntrySet failed = 0;
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (!ExtractEntryAs(entry, OutputName(entry))) failed |= EntrySet{1} << (entry - 1);
  // The program goes in place last, as extraction left it, over a VL.EXE only where MS-DOS would
  // have created one over it. Where it cannot (a read-only VL.EXE that the upgrade could not
  // remove), the one there stays and the entry is reported.
  constexpr uint8_t kKeptFromCreate = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory;
  const int16_t there = DosGetAttributes(kInstalledProgramName);
  if ((there >= 0 && ((there & kKeptFromCreate) != 0 || DosDelete(kInstalledProgramName) != 0)) ||
      DosRename(kPendingProgramName, kInstalledProgramName) != 0) {
    (void)DosDelete(kPendingProgramName);  // reported either way
    failed |= EntrySet{1} << (kInstalledProgramEntry - 1);
  }
  return failed;
}
