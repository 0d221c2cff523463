// The four checksum streams of the integrity test. Each is a CRC-16 over the archive that leaves
// out one byte position in every 256 of each block and folds a constant of its own into its value
// after each block.
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

struct ChecksumStream {
  uint16_t seed;         // running value before the first block
  uint8_t skipPosition;  // the byte of a block whose 1-based index has these low eight bits is
                         // left out (0: indices 256, 512, ...)
  uint16_t xorValue;     // XORed into the CRC at the end of every block
};

constexpr int kStreamCount = 4;

// The twelve constants. The release stamping (velomar-release stamp) reads them from here too, so
// an archive stamped with other values fails the test: change them only together with a new
// release. Stream 1 skips the first byte of each block, stream 4 the last of every 256.
constexpr ChecksumStream ChecksumStreams[kStreamCount] = {
    {0x1D0F, 1, 0x5A5A},
    {0xFFFF, 64, 0x0F0F},
    {0x2208, 156, 0xA55A},
    {0xC0DE, 0, 0x1994},
};

// One stream over the first count bytes of block: the CRC register starts at runningValue, every
// byte whose 1-based index i has (i & 255) != skipPosition goes through CrcUpdate, and the
// register XOR xorValue is returned. A count of 0 returns runningValue XOR xorValue.
uint16_t ChecksumPass(uint16_t runningValue, uint8_t skipPosition, uint16_t xorValue,
                      const uint8_t* block, uint16_t count) noexcept;

// Every stream's running value set to its seed.
void SeedStreams(const ChecksumStream streams[kStreamCount],
                 uint16_t values[kStreamCount]) noexcept;
// The four streams over one block, each value replaced by its ChecksumPass over the block, with
// the same results as four ChecksumPass calls but from one pass over the bytes for all four. The
// first call for a set of skip positions builds its tables (about 7 KB, uninitialised data).
// Made for the transfer buffer's bytes (BufferByte), which on MS-DOS lie in a segment of their own
// and on the host are plain ones.
template <typename Byte>
void ChecksumBlock(const ChecksumStream streams[kStreamCount], uint16_t values[kStreamCount],
                   const Byte* block, uint16_t count) noexcept;

// The integrity test's streams over the first length bytes of an archive held in memory, in
// blocks of 16,384 bytes from its start as the test reads it: seeded, then one ChecksumBlock per
// block. A length of 0 or less leaves the seeds.
void ChecksumArchive(const uint8_t* data, int32_t length, uint16_t values[kStreamCount]) noexcept;
