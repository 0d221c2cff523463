#include "integrity/checksum_stream.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "integrity_reference.h"

namespace {

namespace ref = integrity_reference;

TEST(ChecksumStreams, ConstantsTellTheStreamsApart) {
  std::set<int> skips, seeds, xors;
  for (const ChecksumStream& s : ChecksumStreams) {
    skips.insert(s.skipPosition);
    seeds.insert(s.seed);
    xors.insert(s.xorValue);
  }
  // Distinct skip positions: no byte is left out by more than one stream.
  EXPECT_EQ(skips.size(), 4u);
  EXPECT_EQ(seeds.size(), 4u);
  EXPECT_EQ(xors.size(), 4u);
  EXPECT_EQ(skips.count(1), 1u) << "one stream leaves out the first byte of each block";
}

TEST(ChecksumPass, AgreesWithTheByteByByteForm) {
  const std::vector<uint8_t> block = ref::Pattern(16384);
  const uint16_t counts[] = {0, 1, 2, 255, 256, 257, 511, 512, 513, 1000, 16383, 16384};
  const uint8_t skips[] = {0, 1, 2, 128, 255};
  for (uint16_t count : counts)
    for (uint8_t skip : skips) {
      const ChecksumStream stream{0x4321, skip, 0x8765};
      EXPECT_EQ(ChecksumPass(stream.seed, skip, stream.xorValue, block.data(), count),
                ref::StreamOverBlock(stream.seed, stream, block.data(), count))
          << "count " << count << " skip " << int(skip);
    }
}

TEST(ChecksumPass, CountZeroOnlyFoldsInTheXorValue) {
  const uint8_t byte = 0x55;
  EXPECT_EQ(ChecksumPass(0x1234, 7, 0x00FF, &byte, 0), 0x12CB);
  EXPECT_EQ(ChecksumPass(0xFFFF, 0, 0x0000, &byte, 0), 0xFFFF);
}

// A byte at 1-based index i counts unless the low eight bits of i equal the skip position.
TEST(ChecksumPass, LeavesOutExactlyTheSkippedIndices) {
  const struct {
    uint8_t skip;
    uint16_t index;
    bool counted;
  } cases[] = {
      {1, 1, false},    {1, 257, false},     {1, 16129, false}, {1, 2, true},
      {1, 256, true},   {0, 256, false},     {0, 512, false},   {0, 16384, false},
      {0, 1, true},     {0, 255, true},      {255, 255, false}, {255, 511, false},
      {255, 256, true}, {255, 16383, false}, {128, 128, false}, {128, 384, false},
      {128, 129, true}, {128, 16384, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block = ref::Pattern(16384);
    const uint16_t before = ChecksumPass(0xACE1, c.skip, 0x1111, block.data(), 16384);
    block[c.index - 1] ^= 0x5A;
    const uint16_t after = ChecksumPass(0xACE1, c.skip, 0x1111, block.data(), 16384);
    EXPECT_EQ(before != after, c.counted) << "skip " << int(c.skip) << " index " << c.index;
  }
}

// The four streams side by side give what four passes in turn give, whatever the constants:
// skip positions in any order, shared ones, at both ends of the 256.
TEST(ChecksumBlock, SameAsFourPassesInTurn) {
  const ChecksumStream sets[][kStreamCount] = {
      {ChecksumStreams[0], ChecksumStreams[1], ChecksumStreams[2], ChecksumStreams[3]},
      {{1, 200, 2}, {3, 5, 4}, {5, 100, 6}, {7, 0, 8}},
      {{0xFFFF, 9, 0}, {0, 9, 0xFFFF}, {0x1111, 9, 0x2222}, {0x3333, 1, 0x4444}},
      {{1, 0, 1}, {2, 0, 2}, {3, 255, 3}, {4, 255, 4}},
      {{0xAAAA, 1, 0x5555}, {0xBBBB, 2, 0x6666}, {0xCCCC, 3, 0x7777}, {0xDDDD, 4, 0x8888}},
  };
  const std::vector<uint8_t> block = ref::Pattern(16384, 7);
  const uint16_t counts[] = {0, 1, 3, 8, 9, 10, 199, 200, 201, 255, 256, 257, 4097, 16383, 16384};
  for (const auto& streams : sets)
    for (uint16_t count : counts) {
      uint16_t values[kStreamCount] = {0x0102, 0x0304, 0x0506, 0x0708};
      uint16_t expected[kStreamCount];
      for (int k = 0; k < kStreamCount; ++k)
        expected[k] = ChecksumPass(values[k], streams[k].skipPosition, streams[k].xorValue,
                                   block.data(), count);
      ChecksumBlock(streams, values, block.data(), count);
      for (int k = 0; k < kStreamCount; ++k)
        EXPECT_EQ(values[k], expected[k])
            << "stream " << k + 1 << " skip " << int(streams[k].skipPosition) << " count " << count;
    }
}

// The expected values of a block: each stream's ChecksumPass, the byte-by-byte form.
void ExpectFourPasses(const ChecksumStream streams[kStreamCount], const uint8_t* block,
                      uint16_t count, const char* what) {
  uint16_t values[kStreamCount] = {0x1357, 0x2468, 0x9ABC, 0xDEF0};
  uint16_t expected[kStreamCount];
  for (int k = 0; k < kStreamCount; ++k)
    expected[k] =
        ChecksumPass(values[k], streams[k].skipPosition, streams[k].xorValue, block, count);
  ChecksumBlock(streams, values, block, count);
  for (int k = 0; k < kStreamCount; ++k)
    ASSERT_EQ(values[k], expected[k]) << what << ": stream " << k + 1 << " skip "
                                      << int(streams[k].skipPosition) << " count " << count;
}

// Every count from 0 to past ten cycles of 256: each run cut short at every place, and blocks
// that end in a run, on a cut or just after one.
TEST(ChecksumBlock, EveryCountAgreesWithTheByteByByteForm) {
  const std::vector<uint8_t> block = ref::Pattern(2600, 11);
  const ChecksumStream neighbours[kStreamCount] = {{1, 0, 2}, {3, 1, 4}, {5, 2, 6}, {7, 255, 8}};
  for (uint16_t count = 0; count <= 2600; ++count) {
    ExpectFourPasses(ChecksumStreams, block.data(), count, "the installer's streams");
    ExpectFourPasses(neighbours, block.data(), count, "neighbouring skips");
  }
}

// A cut at each position of the 256-byte cycle: next to another, shared by two streams, across
// the cycle from one, alone, and at every distance from the two cuts at the cycle's ends, so that
// runs of every length from 0 to 255 are carried.
TEST(ChecksumBlock, CutsAtEveryPositionOfTheCycle) {
  const std::vector<uint8_t> block = ref::Pattern(16384, 12);
  for (int s = 0; s < 256; ++s) {
    const auto skip = [s](int d) { return static_cast<uint8_t>((s + d) & 0xFF); };
    const ChecksumStream sets[][kStreamCount] = {
        {{0x1111, skip(0), 1}, {0x2222, skip(1), 2}, {0x3333, skip(128), 4}, {0x4444, skip(0), 8}},
        {{0x1111, skip(0), 1}, {0x2222, skip(0), 2}, {0x3333, skip(0), 4}, {0x4444, skip(0), 8}},
        {{0x1111, 1, 1}, {0x2222, skip(0), 2}, {0x3333, skip(0), 4}, {0x4444, 0, 8}},
    };
    for (const auto& streams : sets)
      for (int count : {s, s + 1, s + 2, 256 + s, 511, 512, 1000 + s, 16383, 16384})
        ExpectFourPasses(streams, block.data(), static_cast<uint16_t>(count), "cuts");
  }
}

// A read that comes back short starts the next block off the 256-byte cycle of the archive;
// each block's indices start again at 1.
TEST(ChecksumBlock, BlocksOfAnyLengthInTurn) {
  const std::vector<uint8_t> archive = ref::Pattern(60000, 13);
  const uint16_t lengths[] = {1, 255, 300, 16383, 4097, 16384, 257, 2, 16384};
  uint16_t values[kStreamCount], expected[kStreamCount];
  SeedStreams(ChecksumStreams, values);
  SeedStreams(ChecksumStreams, expected);
  size_t at = 0;
  for (uint16_t n : lengths) {
    ChecksumBlock(ChecksumStreams, values, archive.data() + at, n);
    for (int k = 0; k < kStreamCount; ++k)
      expected[k] = ref::StreamOverBlock(expected[k], ChecksumStreams[k], archive.data() + at, n);
    for (int k = 0; k < kStreamCount; ++k)
      EXPECT_EQ(values[k], expected[k]) << "block at " << at << " stream " << k + 1;
    at += n;
  }
}

TEST(ChecksumArchive, BlocksOf16384FromTheStart) {
  const std::vector<uint8_t> archive = ref::Pattern(3 * 16384 + 100, 3);
  const int32_t lengths[] = {1, 255, 16383, 16384, 16385, 32768, 32769, 3 * 16384 + 100};
  for (int32_t length : lengths) {
    uint16_t values[kStreamCount];
    ChecksumArchive(archive.data(), length, values);
    const ref::Values expected = ref::StreamsOver(archive, length);
    for (int k = 0; k < kStreamCount; ++k)
      EXPECT_EQ(values[k], expected.v[k]) << "length " << length << " stream " << k + 1;
  }
}

// Every block folds in the XOR values, so an extra empty block after a multiple of 16,384 would
// show in all four values.
TEST(ChecksumArchive, MultipleOfTheBlockReadsNoEmptyBlock) {
  const std::vector<uint8_t> archive = ref::Pattern(32768, 4);
  uint16_t values[kStreamCount];
  ChecksumArchive(archive.data(), 32768, values);
  uint16_t twoBlocks[kStreamCount];
  SeedStreams(ChecksumStreams, twoBlocks);
  ChecksumBlock(ChecksumStreams, twoBlocks, archive.data(), 16384);
  ChecksumBlock(ChecksumStreams, twoBlocks, archive.data() + 16384, 16384);
  for (int k = 0; k < kStreamCount; ++k) {
    EXPECT_EQ(values[k], twoBlocks[k]) << "stream " << k + 1;
    EXPECT_NE(values[k], twoBlocks[k] ^ ChecksumStreams[k].xorValue) << "stream " << k + 1;
  }
}

// 16,385 bytes are a block of 16,384 and one of 1 byte, whose index is 1.
TEST(ChecksumArchive, FirstByteOfTheSecondBlockLeftOutOnlyBySkipPositionOne) {
  std::vector<uint8_t> archive = ref::Pattern(16385, 5);
  uint16_t before[kStreamCount], after[kStreamCount];
  ChecksumArchive(archive.data(), 16385, before);
  archive[16384] ^= 0xFF;
  ChecksumArchive(archive.data(), 16385, after);
  for (int k = 0; k < kStreamCount; ++k)
    EXPECT_EQ(before[k] == after[k], ChecksumStreams[k].skipPosition == 1) << "stream " << k + 1;
}

TEST(ChecksumArchive, NothingToReadLeavesTheSeeds) {
  const uint8_t byte = 0;
  for (int32_t length : {0, -1, -2, -8122}) {
    uint16_t values[kStreamCount] = {};
    ChecksumArchive(&byte, length, values);
    for (int k = 0; k < kStreamCount; ++k)
      EXPECT_EQ(values[k], ChecksumStreams[k].seed) << "length " << length;
  }
}

}  // namespace
