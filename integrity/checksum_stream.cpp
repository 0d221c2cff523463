#include "integrity/checksum_stream.h"

#include "driver/file_services.h"
#include "integrity/crc.h"

// Each block is cut at the bytes the streams leave out, so the loops over the pieces between them
// have no per-byte test. The four streams run side by side: their CRC chains do not depend on one
// another, so the processor works on all four at once and a byte is read once for all of them.

namespace {

// The 0-based offset in a block of the first byte that a stream leaves out: index skipPosition,
// or 256 for a skip position of 0. The next ones follow every 256 bytes.
inline uint32_t FirstSkipOffset(uint8_t skipPosition) noexcept {
  return skipPosition == 0 ? 255u : skipPosition - 1u;
}

inline uint16_t RunOne(uint16_t crc, const uint8_t* p, const uint8_t* end) noexcept {
  for (; p != end; ++p) crc = CrcUpdate(crc, *p);
  return crc;
}

struct Registers {
  uint16_t r0, r1, r2, r3;
};

// Over plain bytes, and on MS-DOS also over the transfer buffer, which has a segment of its own.
template <typename Byte>
inline void RunFour(Registers& regs, const Byte* p, const Byte* end) noexcept {
  uint16_t r0 = regs.r0, r1 = regs.r1, r2 = regs.r2, r3 = regs.r3;
  for (; p != end; ++p) {
    const uint8_t x = *p;
    r0 = CrcUpdate(r0, x);
    r1 = CrcUpdate(r1, x);
    r2 = CrcUpdate(r2, x);
    r3 = CrcUpdate(r3, x);
  }
  regs = {r0, r1, r2, r3};
}

template <typename Byte>
void ChecksumBlockOver(const ChecksumStream streams[kStreamCount], uint16_t values[kStreamCount],
                       const Byte* block, uint16_t count) noexcept {
  static_assert(kStreamCount == 4, "the side-by-side loop runs four registers");
  uint32_t skip[kStreamCount];
  int order[kStreamCount];  // streams by the offset of their skipped byte within 256
  for (int k = 0; k < kStreamCount; ++k) {
    skip[k] = FirstSkipOffset(streams[k].skipPosition);
    int j = k;
    for (; j > 0 && skip[order[j - 1]] > skip[k]; --j) order[j] = order[j - 1];
    order[j] = k;
  }

  Registers regs = {values[0], values[1], values[2], values[3]};
  const Byte* p = block;
  for (uint32_t base = 0; base < count; base += 256) {
    for (int j = 0; j < kStreamCount; ++j) {
      const uint32_t offset = skip[order[j]];
      // Streams that share a skip position share the cut.
      if (j > 0 && offset == skip[order[j - 1]]) continue;
      const uint32_t cut = base + offset;
      if (cut >= count) break;
      RunFour(regs, p, block + cut);
      // The byte at the cut goes into every stream but those that leave it out.
      const uint8_t x = block[cut];
      if (skip[0] != offset) regs.r0 = CrcUpdate(regs.r0, x);
      if (skip[1] != offset) regs.r1 = CrcUpdate(regs.r1, x);
      if (skip[2] != offset) regs.r2 = CrcUpdate(regs.r2, x);
      if (skip[3] != offset) regs.r3 = CrcUpdate(regs.r3, x);
      p = block + cut + 1;
    }
  }
  RunFour(regs, p, block + count);

  values[0] = static_cast<uint16_t>(regs.r0 ^ streams[0].xorValue);
  values[1] = static_cast<uint16_t>(regs.r1 ^ streams[1].xorValue);
  values[2] = static_cast<uint16_t>(regs.r2 ^ streams[2].xorValue);
  values[3] = static_cast<uint16_t>(regs.r3 ^ streams[3].xorValue);
}

}  // namespace

uint16_t ChecksumPass(uint16_t runningValue, uint8_t skipPosition, uint16_t xorValue,
                      const uint8_t* block, uint16_t count) noexcept {
  uint16_t crc = runningValue;
  const uint8_t* p = block;
  for (uint32_t cut = FirstSkipOffset(skipPosition); cut < count; cut += 256) {
    crc = RunOne(crc, p, block + cut);
    p = block + cut + 1;
  }
  crc = RunOne(crc, p, block + count);
  return static_cast<uint16_t>(crc ^ xorValue);
}

void SeedStreams(const ChecksumStream streams[kStreamCount],
                 uint16_t values[kStreamCount]) noexcept {
  for (int k = 0; k < kStreamCount; ++k) values[k] = streams[k].seed;
}

void ChecksumBlock(const ChecksumStream streams[kStreamCount], uint16_t values[kStreamCount],
                   const uint8_t* block, uint16_t count) noexcept {
  ChecksumBlockOver(streams, values, block, count);
}

#if defined(VELOMAR_DOS)
void ChecksumBlock(const ChecksumStream streams[kStreamCount], uint16_t values[kStreamCount],
                   const BufferByte* block, uint16_t count) noexcept {
  ChecksumBlockOver(streams, values, block, count);
}
#endif

void ChecksumArchive(const uint8_t* data, int32_t length, uint16_t values[kStreamCount]) noexcept {
  SeedStreams(ChecksumStreams, values);
  for (int32_t done = 0; done < length;) {
    const int32_t left = length - done;
    const uint16_t count =
        left < kTransferBufferSize ? static_cast<uint16_t>(left) : kTransferBufferSize;
    ChecksumBlock(ChecksumStreams, values, data + done, count);
    done += count;
  }
}
