#include "payload/extraction.h"

#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "payload/release_layout.h"
#include "payload/unscramble.h"
#include "platform/dos_services.h"
#include "screen/screen_primitives.h"

namespace {

// Gives the file the release's date and time. A failure leaves the time of its creation.
void StampFile(const char* name) noexcept {
  const int16_t handle = HandleOpen(name);
  if (handle < 0) return;
  (void)DosSetFileDateTime(handle, kReleaseDatePacked, kReleaseTimePacked);  // the contents stand
  (void)HandleClose(handle);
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
// reached reads as one past the end, so its file comes out empty.
bool ExtractEntry(int entry) noexcept {
  const char* name = BuiltInFileName(entry);
  const uint8_t key = EntryKey(entry);
  BufferByte* buffer = TransferBuffer();

  const int16_t output = HandleCreate(name);
  bool writing = output >= 0;
  // Where the entry's place cannot be reached, nothing is read, as at the end of the file: the
  // release stands where the last entry ended.
  const bool reading = HandleSeek(Installer.ReleaseHandle, EntryOffset(entry)) >= 0;
  int32_t remainder = EntrySize(entry);
  bool whole = writing && remainder >= 0;
  do {
    const uint16_t chunk = remainder > kTransferBufferSize ? kTransferBufferSize
                           : remainder > 0                 ? static_cast<uint16_t>(remainder)
                                                           : 0;
    remainder -= chunk;
    const uint16_t n = reading ? HandleRead(Installer.ReleaseHandle, chunk, buffer) : 0;
    if (n != chunk) whole = false;
    Unscramble(buffer, n, key);
    uint16_t written = 0;
    if (writing) {
      written = HandleWrite(output, n, buffer);
      if (written != n) writing = whole = false;
    }
    Installer.BytesToExtract -= written;
    // The gauge measures the whole release file: the header area counts as done from the start.
    PaintAttr(GaugeCells(Installer.TotalLength, Installer.BytesToExtract), kGaugeRow, kGaugeColumn,
              AttrField);
  } while (remainder > 0);

  if (output >= 0) {
    (void)HandleClose(output);
    // Created but no longer written: cut off.
    if (!writing) {
      (void)DosDelete(name);  // the entry is reported either way
    } else {
      StampFile(name);
    }
  }
  return whole;
}

EntrySet ExtractAll() noexcept {
  EntrySet failed = 0;
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (!ExtractEntry(entry)) failed |= EntrySet{1} << (entry - 1);
  return failed;
}
