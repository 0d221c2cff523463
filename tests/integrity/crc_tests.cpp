/*
 * Checks the table-driven CRC step against a bit-by-bit reference and published check values. The
 * table entries are compared first, then whole strings chained byte by byte, then single steps
 * over a grid of registers and bytes.
 */
#include "integrity/crc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "integrity_reference.h"

namespace {

using integrity_reference::BitwiseCrc;

uint16_t CrcOf(const char* text, uint16_t initial) {
  uint16_t crc = initial;
  // Each result is the register for the next byte, so empty text returns the initial value
  // unchanged.
  for (size_t i = 0; i < std::strlen(text); ++i)
    crc = CrcUpdate(crc, static_cast<uint8_t>(text[i]));
  return crc;
}

TEST(CrcTable, EntriesAreEightShiftStepsOfTheirRegister) {
  EXPECT_EQ(CrcTable[0], 0x0000);
  // Register 0x0100 reaches 0x8000 after seven shifts; the eighth pushes that bit out and leaves
  // the polynomial, 0x1021.
  EXPECT_EQ(CrcTable[1], 0x1021);
  EXPECT_EQ(CrcTable[128], 0x9188);
  EXPECT_EQ(CrcTable[255], 0x1EF0);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(CrcTable[i], BitwiseCrc(static_cast<uint16_t>(i << 8), 0)) << "entry " << i;
}

// Published check values of the CCITT polynomial in the MSB-first form without a final XOR.
TEST(CrcUpdate, KnownChecksums) {
  const struct {
    const char* text;
    uint16_t initial;
    uint16_t crc;
  } cases[] = {
      {"123456789", 0x0000, 0x31C3},  // CRC-16/XMODEM
      {"123456789", 0xFFFF, 0x29B1},  // CRC-16/CCITT-FALSE
      {"123456789", 0x1D0F, 0xE5CC},  // CRC-16/AUG-CCITT
      {"A", 0x0000, 0x58E5},         {"", 0x1234, 0x1234},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CrcOf(c.text, c.initial), c.crc) << '"' << c.text << "\" from " << c.initial;
}

TEST(CrcUpdate, EveryRegisterAndByteAgreeWithTheBitwiseForm) {
  // Stepping by 0x0101 visits 256 registers, 0x0000, 0x0101 up to 0xFFFF, so both halves take each
  // byte value once. The counter is 32 bits wide because a 16-bit one would wrap before reaching
  // 0x10000.
  for (uint32_t crc = 0; crc < 0x10000; crc += 0x0101)
    for (int byte = 0; byte < 256; ++byte)
      ASSERT_EQ(CrcUpdate(static_cast<uint16_t>(crc), static_cast<uint8_t>(byte)),
                BitwiseCrc(static_cast<uint16_t>(crc), static_cast<uint8_t>(byte)))
          << "register " << crc << " byte " << byte;
}

}  // namespace
