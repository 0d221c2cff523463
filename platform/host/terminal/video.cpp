// The text-mode video memory of the host: 4,000 bytes in memory that the front end shows.
#include "platform/video.h"

#include <cstring>

#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/terminal.h"

namespace {

// Keeps the text screen as one static byte array that reads, writes and whole-buffer access share.
// Each of these first fills it with blanks if needed, so no start-up call is required. A write
// that alters a byte raises the change count and notifies the terminal.
struct VideoState {
  uint8_t cells[kVideoBytes] = {};
  bool monochromeSegment = false;  // B000h; the cells are the same memory either way
  uint32_t changes = 0;
  bool cleared = false;
  void (*accessCheck)(uint16_t offset) = nullptr;  // a test's, HostSetVideoAccessCheck
};
VideoState Video;

void EnsureCleared() noexcept {
  if (Video.cleared) return;
  // Stores directly: VideoWrite would call back here with cleared still false and recurse without
  // end.
  for (int i = 0; i < kVideoBytes; i += 2) {
    Video.cells[i] = ' ';
    Video.cells[i + 1] = 7;
  }
  Video.cleared = true;
}

}  // namespace

void VideoSelectSegment(bool monochrome) noexcept {
  Video.monochromeSegment = monochrome;
}

uint8_t VideoRead(uint16_t offset) noexcept {
  // Runs before the range test, so the check also sees offsets of 4000 and above.
  if (Video.accessCheck != nullptr) [[unlikely]] Video.accessCheck(offset);
  EnsureCleared();
  return offset < kVideoBytes ? Video.cells[offset] : 0;
}

void VideoWrite(uint16_t offset, uint8_t value) noexcept {
  if (Video.accessCheck != nullptr) [[unlikely]] Video.accessCheck(offset);
  EnsureCleared();
  // Rewriting an equal byte neither counts nor notifies.
  if (offset >= kVideoBytes || Video.cells[offset] == value) return;
  Video.cells[offset] = value;
  ++Video.changes;
  TerminalCellsChanged();
}

const uint8_t* VideoCells() noexcept {
  EnsureCleared();
  return Video.cells;
}

void VideoClearCells() noexcept {
  Video.cleared = false;
  EnsureCleared();
  // Counts even when the cells were already blank.
  ++Video.changes;
}

uint32_t VideoChangeCount() noexcept {
  return Video.changes;
}

// Null turns the check off.
void HostSetVideoAccessCheck(void (*check)(uint16_t offset)) noexcept {
  Video.accessCheck = check;
}
