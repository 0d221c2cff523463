// CRC-16 in linear form. Over GF(2) the CRC register after some bytes is the register before,
// carried across as many zero bytes, XOR the CRC of the same bytes from a zero register; carrying
// the register across zero bytes is a linear map. The four checksum streams and the release
// stamping both compute with it.
#pragma once

#include <cstdint>

// The register after count more zero bytes.
uint16_t CrcAdvance(uint16_t crc, uint16_t count) noexcept;

// table[i] := CrcAdvance(i, count) for i = 0 to 255. Then for any register r,
// CrcAdvance(r, n) == Table(n + 1)[r >> 8] ^ Table(n)[r & 0xFF], and Table(2) is CrcTable.
void BuildAdvanceTable(uint16_t table[256], uint16_t count) noexcept;
