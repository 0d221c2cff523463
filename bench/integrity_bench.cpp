// The integrity test's four-stream pass against a plain table-driven CRC-16 of the same bytes: a
// 1 MB archive held in memory, so that only the computation is measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "integrity/checksum_stream.h"
#include "integrity/crc.h"

namespace {

constexpr int32_t kArchiveBytes = 1 << 20;

const std::vector<uint8_t>& Archive() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kArchiveBytes);
    uint32_t x = 2208;
    for (auto& byte : b) {
      x = x * 1103515245u + 12345;
      byte = static_cast<uint8_t>(x >> 16);
    }
    return b;
  }();
  return bytes;
}

// Runs pass over the whole archive once an iteration and reports the bytes it went through.
template <typename Pass>
void MeasurePass(benchmark::State& state, Pass pass) {
  const std::vector<uint8_t>& archive = Archive();
  for (auto _ : state) pass(archive);
  state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}

// The baseline: one CRC-16 over every byte, one table lookup each, no skipping and no blocks.
void BM_PlainCrc(benchmark::State& state) {
  MeasurePass(state, [](const std::vector<uint8_t>& archive) {
    uint16_t crc = 0;
    for (uint8_t byte : archive) crc = CrcUpdate(crc, byte);
    benchmark::DoNotOptimize(crc);
  });
}
BENCHMARK(BM_PlainCrc);

// What the installer and velomar-release check run: the four streams side by side per block.
void BM_FourStreams(benchmark::State& state) {
  MeasurePass(state, [](const std::vector<uint8_t>& archive) {
    uint16_t values[kStreamCount];
    ChecksumArchive(archive.data(), kArchiveBytes, values);
    benchmark::DoNotOptimize(values);
  });
}
BENCHMARK(BM_FourStreams);

// The four streams one after another over each block, each a ChecksumPass: the same values.
void BM_FourPassesInTurn(benchmark::State& state) {
  MeasurePass(state, [](const std::vector<uint8_t>& archive) {
    uint16_t values[kStreamCount];
    SeedStreams(ChecksumStreams, values);
    for (int32_t at = 0; at < kArchiveBytes; at += 16384)
      for (int k = 0; k < kStreamCount; ++k)
        values[k] = ChecksumPass(values[k], ChecksumStreams[k].skipPosition,
                                 ChecksumStreams[k].xorValue, archive.data() + at, 16384);
    benchmark::DoNotOptimize(values);
  });
}
BENCHMARK(BM_FourPassesInTurn);

}  // namespace

BENCHMARK_MAIN();
