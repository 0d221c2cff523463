#include "payload/unscramble.h"

#include <cstdint>

// Sixteen bytes at a time, as four words with the key in each of their bytes; bytewise up to the
// first word boundary and after the last group.
void Unscramble(BufferByte* bytes, uint16_t n, uint8_t key) noexcept {
  BufferByte* p = bytes;
  BufferByte* const end = bytes + n;
  while (p != end && (reinterpret_cast<uintptr_t>(p) & 3) != 0) *p++ ^= key;
  const uint32_t keys = key * 0x01010101u;
  BufferWord* word = reinterpret_cast<BufferWord*>(p);
  BufferWord* const lastWord = word + static_cast<uint16_t>(end - p) / 16 * 4;
  if (word != lastWord) {
    do {
      word[0] ^= keys;
      word[1] ^= keys;
      word[2] ^= keys;
      word[3] ^= keys;
      word += 4;
    } while (word != lastWord);
    p = reinterpret_cast<BufferByte*>(word);
  }
  while (p != end) *p++ ^= key;
}
