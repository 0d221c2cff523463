#include "integrity/crc_advance.h"

#include <gtest/gtest.h>

#include <vector>

#include "integrity/crc.h"
#include "integrity_reference.h"

namespace {

namespace ref = integrity_reference;

uint16_t BitwiseOver(uint16_t crc, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) crc = ref::BitwiseCrc(crc, b);
  return crc;
}

// The linear form the streams rely on: the register after any bytes is the register carried
// across as many zero bytes, XOR the CRC of the bytes from zero.
TEST(CrcAdvance, CarriesTheRegisterAcrossAnyBytes) {
  const std::vector<uint8_t> data = ref::Pattern(300, 9);
  for (size_t length : {0, 1, 2, 3, 61, 62, 99, 255, 256, 300})
    for (uint16_t crc : {0x0000, 0x0001, 0x8000, 0x1D0F, 0xFFFF}) {
      const std::vector<uint8_t> bytes(data.begin(), data.begin() + length);
      EXPECT_EQ(BitwiseOver(crc, bytes),
                CrcAdvance(crc, static_cast<uint16_t>(length)) ^ BitwiseOver(0, bytes))
          << "length " << length << " register " << crc;
      EXPECT_EQ(CrcAdvance(crc, static_cast<uint16_t>(length)),
                BitwiseOver(crc, std::vector<uint8_t>(length, 0)))
          << "length " << length << " register " << crc;
    }
}

// Two lookups carry any register: the table of n + 1 for its high byte, of n for its low one.
TEST(BuildAdvanceTable, TwoLookupsCarryAnyRegister) {
  static uint16_t table[258][256];
  for (uint16_t n = 0; n < 258; ++n) BuildAdvanceTable(table[n], n);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(table[0][i], i);
    ASSERT_EQ(table[1][i], i << 8);
    ASSERT_EQ(table[2][i], CrcTable[i]) << "entry " << i;
  }
  for (uint16_t n = 0; n < 257; ++n)
    for (uint32_t r = 0; r < 0x10000; r += 251)
      ASSERT_EQ(table[n + 1][r >> 8] ^ table[n][r & 0xFF], CrcAdvance(static_cast<uint16_t>(r), n))
          << "n " << n << " register " << r;
}

}  // namespace
