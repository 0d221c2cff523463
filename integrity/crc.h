// CRC-16-CCITT, polynomial 0x1021, most significant bit first and not reflected (the XMODEM
// form). There is no initial value or final XOR here: the checksum streams supply both.
#pragma once

#include <cstdint>

constexpr uint16_t kCrcPolynomial = 0x1021;

// Entry i is what eight MSB-first shift steps with the polynomial make of the register i * 256.
// Constant data.
extern const uint16_t CrcTable[256];

// One CRC step: one table lookup.
inline uint16_t CrcUpdate(uint16_t crc, uint8_t byte) noexcept {
  return static_cast<uint16_t>((crc << 8) ^ CrcTable[(crc >> 8) ^ byte]);
}
