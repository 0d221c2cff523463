#include "payload/unscramble.h"

#include <cstdint>

// Four bytes at a time with the key in each byte of a word; bytewise up to the first
// word boundary and after the last.
void Unscramble(BufferByte* bytes, uint16_t n, uint8_t key) noexcept {
  BufferByte* p = bytes;
  BufferByte* const end = bytes + n;
  while (p != end && (reinterpret_cast<uintptr_t>(p) & 3) != 0) *p++ ^= key;
  const uint32_t keys = key * 0x01010101u;
  BufferWord* word = reinterpret_cast<BufferWord*>(p);
  BufferWord* const lastWord = word + static_cast<uint16_t>(end - p) / 4;
  if (word != lastWord) {
    do *word++ ^= keys;
    while (word != lastWord);
    p = reinterpret_cast<BufferByte*>(word);
  }
  while (p != end) *p++ ^= key;
}
