#include "integrity/crc_advance.h"

#include "integrity/crc.h"

uint16_t CrcAdvance(uint16_t crc, uint16_t count) noexcept {
  for (; count > 0; --count) crc = CrcUpdate(crc, 0);
  return crc;
}

// The map is linear: each entry is the XOR of the entries of its bits, so only those eight are
// carried across the zero bytes.
void BuildAdvanceTable(uint16_t table[256], uint16_t count) noexcept {
  table[0] = 0;
  for (unsigned bit = 1; bit < 256; bit <<= 1)
    table[bit] = CrcAdvance(static_cast<uint16_t>(bit), count);
  for (unsigned i = 3; i < 256; ++i)
    if ((i & (i - 1)) != 0) table[i] = table[i & (i - 1)] ^ table[i & (0u - i)];
}
