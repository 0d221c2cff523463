/*
 * Folds each block into values_ once it is complete and keeps the unfinished tail in held_.
 * Between calls heldCount_ stays below the block size, so Feed can top up the tail before it takes
 * blocks from the new piece.
 */
#include "release_tool/archive_streams.h"

#include <cstring>

ArchiveStreams::ArchiveStreams() noexcept {
  SeedStreams(ChecksumStreams, values_);
}

void ArchiveStreams::Feed(const uint8_t* bytes, size_t count) noexcept {
  fed_ += count;
  if (heldCount_ > 0) {
    // With 16,000 bytes held and 1,000 fed, 384 complete the block and 616 become the new tail.
    const size_t take =
        count < kTransferBufferSize - heldCount_ ? count : kTransferBufferSize - heldCount_;
    std::memcpy(held_ + heldCount_, bytes, take);
    heldCount_ += take;
    bytes += take;
    count -= take;
    if (heldCount_ < kTransferBufferSize) return;
    ChecksumBlock(ChecksumStreams, values_, held_, kTransferBufferSize);
    heldCount_ = 0;
  }
  // Whole blocks straight from the piece; only a block's start waits for the next one.
  for (; count >= kTransferBufferSize; bytes += kTransferBufferSize, count -= kTransferBufferSize)
    ChecksumBlock(ChecksumStreams, values_, bytes, kTransferBufferSize);
  std::memcpy(held_, bytes, count);
  heldCount_ = count;
}

void ArchiveStreams::Values(uint16_t values[kStreamCount]) const noexcept {
  // The tail is added to a copy, so values_ stays at a block boundary and feeding can go on.
  std::memcpy(values, values_, sizeof values_);
  if (heldCount_ > 0)
    ChecksumBlock(ChecksumStreams, values, held_, static_cast<uint16_t>(heldCount_));
}
