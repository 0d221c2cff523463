// Text-mode video memory: 80x25 cells of character and attribute bytes, row by row; the character
// of cell (row, column) at offset row * 160 + column * 2 and its attribute at the next offset.
#pragma once

#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr uint16_t kVideoBytes = kScreenRows * kScreenColumns * 2;

// Chooses the segment: B000h for a monochrome display, B800h otherwise. Called once at start-up.
void VideoSelectSegment(bool monochrome) noexcept;
// Pre: offset < kVideoBytes.
[[nodiscard]] uint8_t VideoRead(uint16_t offset) noexcept;
void VideoWrite(uint16_t offset, uint8_t value) noexcept;
