// The text-mode video memory of the host: 4,000 bytes in memory that the front end shows.
#include "platform/video.h"

#include <cstring>

#include "platform/host/terminal/terminal.h"

namespace {

struct VideoState {
  uint8_t cells[kVideoBytes] = {};
  bool monochromeSegment = false;  // B000h; the cells are the same memory either way
  uint32_t changes = 0;
  bool cleared = false;
  // Accesses past the cells: ignored here, but counted, as each is a fault of the caller.
  uint32_t outside = 0;
  uint16_t firstOutside = 0;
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

void NoteOutside(uint16_t offset) noexcept {
  if (Video.outside++ == 0) Video.firstOutside = offset;
}

}  // namespace

void VideoSelectSegment(bool monochrome) noexcept {
  Video.monochromeSegment = monochrome;
}

uint8_t VideoRead(uint16_t offset) noexcept {
  EnsureCleared();
  if (offset >= kVideoBytes) [[unlikely]] {
    NoteOutside(offset);
    return 0;
  }
  return Video.cells[offset];
}

void VideoWrite(uint16_t offset, uint8_t value) noexcept {
  EnsureCleared();
  if (offset >= kVideoBytes) [[unlikely]] {
    NoteOutside(offset);
    return;
  }
  if (Video.cells[offset] == value) return;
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
  ++Video.changes;
  Video.outside = 0;
  Video.firstOutside = 0;
}

uint32_t VideoChangeCount() noexcept {
  return Video.changes;
}

uint32_t VideoAccessesOutside(uint16_t* firstOffset) noexcept {
  if (firstOffset != nullptr) *firstOffset = Video.firstOutside;
  return Video.outside;
}
