#include "integrity/checksum_stream.h"

#include "driver/file_services.h"
#include "integrity/crc.h"
#include "integrity/crc_advance.h"

// The four streams come from one pass over a block. The bytes that the streams leave out cut
// every 256 bytes into runs; the CRC of each run is computed once, from a zero register, and
// each stream's register is carried across the run in linear form (integrity/crc_advance.h):
// register := Advance(register, run length) XOR the run's CRC, the cut byte folded in for the
// streams that keep it. The carries go through tables of the run lengths, built for the skip
// positions in use the first time they are seen. A block's bytes before its first cut and after
// its last are fed to the four streams one by one.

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
  uint16_t r[kStreamCount];
};

// Over plain bytes, and on MS-DOS also over the transfer buffer, which has a segment of its own.
template <typename Byte>
inline void RunFour(Registers& regs, const Byte* p, const Byte* end) noexcept {
  uint16_t r0 = regs.r[0], r1 = regs.r[1], r2 = regs.r[2], r3 = regs.r[3];
  for (; p != end; ++p) {
    const uint8_t x = *p;
    r0 = CrcUpdate(r0, x);
    r1 = CrcUpdate(r1, x);
    r2 = CrcUpdate(r2, x);
    r3 = CrcUpdate(r3, x);
  }
  regs = {{r0, r1, r2, r3}};
}

// Advance tables by the number of zero bytes they carry a register across (integrity/
// crc_advance.h): three for each run of the 256-byte cycle, reused where lengths coincide.
constexpr int kMaxCarryTables = 3 * kStreamCount;
uint16_t CarryTables[kMaxCarryTables][256];
uint16_t CarryCounts[kMaxCarryTables];
int CarryTablesUsed = 0;

const uint16_t* CarryTable(uint16_t count) noexcept {
  if (count == 2) return CrcTable;
  for (int t = 0; t < CarryTablesUsed; ++t)
    if (CarryCounts[t] == count) return CarryTables[t];
  const int t = CarryTablesUsed++;
  CarryCounts[t] = count;
  BuildAdvanceTable(CarryTables[t], count);
  return CarryTables[t];
}

// The CRC of a run from a zero register goes four bytes at a time: with x the register XOR the
// first two bytes, it is Advance(x, 2) XOR the CRC of the other two, one table lookup a byte.
uint16_t SliceTables[3][256];  // Table(3), Table(4), Table(5)
bool SliceTablesBuilt = false;

template <typename Byte>
inline uint16_t RunCrc(const Byte* p, const Byte* end) noexcept {
  uint16_t crc = 0;
  const Byte* const fours = p + static_cast<uint16_t>(end - p) / 4 * 4;
  for (; p != fours; p += 4) {
    const uint16_t x = crc ^ static_cast<uint16_t>(p[0] << 8 | p[1]);
    crc = SliceTables[2][x >> 8] ^ SliceTables[1][x & 0xFF] ^ SliceTables[0][p[2]] ^ CrcTable[p[3]];
  }
  for (; p != end; ++p) crc = CrcUpdate(crc, *p);
  return crc;
}

// One cut of the 256-byte cycle, with the run of bytes from the cut before it.
struct Cut {
  uint16_t offset;  // of the cut byte, 0 to 255
  uint16_t run;     // bytes between the cut before and this one
  // Per stream, the carry across the run and, for a stream that keeps the cut byte, that byte.
  const uint16_t* high[kStreamCount];
  const uint16_t* low[kStreamCount];
  uint16_t keeps[kStreamCount];  // 0xFFFF when the stream keeps the cut byte
};

struct Plan {
  bool built = false;
  uint8_t skipPositions[kStreamCount] = {};
  int cutCount = 0;
  Cut cuts[kStreamCount] = {};  // by offset
};
Plan CurrentPlan;

const Plan& PlanFor(const ChecksumStream streams[kStreamCount]) noexcept {
  Plan& plan = CurrentPlan;
  bool same = plan.built;
  for (int k = 0; k < kStreamCount; ++k)
    same = same && plan.skipPositions[k] == streams[k].skipPosition;
  if (same) return plan;

  if (!SliceTablesBuilt) {
    for (int t = 0; t < 3; ++t) BuildAdvanceTable(SliceTables[t], static_cast<uint16_t>(t + 3));
    SliceTablesBuilt = true;
  }
  CarryTablesUsed = 0;
  plan.cutCount = 0;
  uint32_t offsets[kStreamCount];
  for (int k = 0; k < kStreamCount; ++k) {
    plan.skipPositions[k] = streams[k].skipPosition;
    offsets[k] = FirstSkipOffset(streams[k].skipPosition);
    // The distinct offsets in order.
    int j = 0;
    while (j < plan.cutCount && plan.cuts[j].offset < offsets[k]) ++j;
    if (j < plan.cutCount && plan.cuts[j].offset == offsets[k]) continue;
    for (int i = plan.cutCount; i > j; --i) plan.cuts[i] = plan.cuts[i - 1];
    plan.cuts[j].offset = static_cast<uint16_t>(offsets[k]);
    ++plan.cutCount;
  }
  for (int j = 0; j < plan.cutCount; ++j) {
    Cut& cut = plan.cuts[j];
    const uint16_t before = plan.cuts[j == 0 ? plan.cutCount - 1 : j - 1].offset;
    cut.run = static_cast<uint16_t>((cut.offset - before + 255) & 0xFF);
    for (int k = 0; k < kStreamCount; ++k) {
      const bool keeps = offsets[k] != cut.offset;
      const uint16_t across = static_cast<uint16_t>(cut.run + (keeps ? 1 : 0));
      cut.high[k] = CarryTable(static_cast<uint16_t>(across + 1));
      cut.low[k] = CarryTable(across);
      cut.keeps[k] = keeps ? 0xFFFF : 0;
    }
  }
  plan.built = true;
  return plan;
}

}  // namespace

template <typename Byte>
void ChecksumBlock(const ChecksumStream streams[kStreamCount], uint16_t values[kStreamCount],
                   const Byte* block, uint16_t count) noexcept {
  const Plan& plan = PlanFor(streams);
  Registers regs = {{values[0], values[1], values[2], values[3]}};
  uint32_t at = 0;
  const uint32_t first = plan.cuts[0].offset;
  if (first < count) {
    RunFour(regs, block, block + first);
    const Cut* cut = &plan.cuts[0];
    const uint8_t x = block[first];
    for (int k = 0; k < kStreamCount; ++k)
      if (cut->keeps[k] != 0) regs.r[k] = CrcUpdate(regs.r[k], x);
    at = first + 1;
    for (int j = 1;; ++j) {
      if (j == plan.cutCount) j = 0;
      cut = &plan.cuts[j];
      const uint32_t next = at + cut->run;
      if (next >= count) break;
      const uint16_t crc = RunCrc(block + at, block + next);
      const uint16_t kept = CrcUpdate(crc, block[next]);
      for (int k = 0; k < kStreamCount; ++k) {
        const uint16_t r = regs.r[k];
        regs.r[k] =
            cut->high[k][r >> 8] ^ cut->low[k][r & 0xFF] ^ crc ^ (cut->keeps[k] & (crc ^ kept));
      }
      at = next + 1;
    }
  }
  RunFour(regs, block + at, block + count);

  for (int k = 0; k < kStreamCount; ++k)
    values[k] = static_cast<uint16_t>(regs.r[k] ^ streams[k].xorValue);
}

// The integrity test reads into the transfer buffer. On the host its bytes are plain ones, which
// the tool and the tests pass too; the MS-DOS build needs no other kind (ChecksumArchive's use
// below, over plain bytes, serves the tool alone).
template void ChecksumBlock(const ChecksumStream streams[kStreamCount],
                            uint16_t values[kStreamCount], const BufferByte* block,
                            uint16_t count) noexcept;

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
