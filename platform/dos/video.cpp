// Text-mode video memory of platform/video.h: the cells at B000h:0000 on a monochrome display,
// at B800h:0000 otherwise, page 0.
#include "platform/video.h"

#include "platform/dos/real_mode.h"

namespace {
uint16_t videoSegment = 0xB800;
}

void VideoSelectSegment(bool monochrome) noexcept {
  videoSegment = monochrome ? 0xB000 : 0xB800;
}

uint8_t VideoRead(uint16_t offset) noexcept {
  return FarPeekByte(videoSegment, offset);
}

void VideoWrite(uint16_t offset, uint8_t value) noexcept {
  FarPokeByte(videoSegment, offset, value);
}
