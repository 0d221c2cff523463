// The integrity test's four streams over an archive that arrives in pieces of any length: the
// pieces are cut into the test's blocks of 16,384 bytes from the archive's start, so that the
// values are those of ChecksumArchive over the same bytes held whole, and no more than one block
// is ever held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/file_services.h"
#include "integrity/checksum_stream.h"

class ArchiveStreams {
 public:
  ArchiveStreams() noexcept;  // seeded, nothing fed

  // The next count bytes of the archive.
  void Feed(const uint8_t* bytes, size_t count) noexcept;
  // The values the test ends at when the bytes fed so far are all that it reads: a piece short
  // of a block is its last block; with nothing fed, the seeds.
  void Values(uint16_t values[kStreamCount]) const noexcept;
  uint64_t Fed() const noexcept { return fed_; }

 private:
  uint16_t values_[kStreamCount] = {};  // after the whole blocks
  uint8_t held_[kTransferBufferSize] = {};
  size_t heldCount_ = 0;  // bytes of the block under way
  uint64_t fed_ = 0;
};
