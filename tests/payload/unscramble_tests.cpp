#include "payload/unscramble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every start offset within a word and every length around the steps of a word and of a group of
// four, up to a whole transfer buffer: each byte of the range is XORed with the key once, nothing
// outside changes.
TEST(Unscramble, XorsExactlyTheRangeWhateverItsAlignment) {
  constexpr size_t kGuard = 8;
  std::vector<uint16_t> lengths;
  for (uint16_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (uint16_t n : {255, 256, 257, 4093, 16381, 16382, 16383, 16384}) lengths.push_back(n);
  std::vector<uint8_t> original(kGuard + 3 + 16384 + kGuard);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 37 + 11);
  alignas(4) static uint8_t buffer[kGuard + 3 + 16384 + kGuard];
  for (uint8_t key : {0x00, 0x01, 0x5A, 0xFF})
    for (size_t offset = 0; offset < 4; ++offset)
      for (uint16_t n : lengths) {
        const size_t start = kGuard + offset;
        std::copy(original.begin(), original.end(), buffer);
        Unscramble(buffer + start, n, key);
        for (size_t i = 0; i < original.size(); ++i) {
          const bool inside = i >= start && i < start + n;
          const uint8_t expected = inside ? original[i] ^ key : original[i];
          ASSERT_EQ(buffer[i], expected)
              << "key " << int(key) << " offset " << offset << " length " << n << " byte " << i;
        }
      }
}

}  // namespace
