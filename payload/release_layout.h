// The layout of the release file: the installer's executable, zero fill to 46,000, a 424-byte
// trailer (total length, 20 names, 20 sizes, 20 offsets) and the 20 stored files, each scrambled
// with a one-byte key taken from the executable.
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

constexpr int kEntryCount = 20;
constexpr int32_t kTrailerOffset = 46000;
constexpr int32_t kTrailerLength = 424;
constexpr int32_t kHeaderAreaLength = kTrailerOffset + kTrailerLength;  // 46,424
constexpr int32_t kMaxExecutableLength = kTrailerOffset;
// Trailer fields, as offsets into the file.
constexpr int32_t kTotalLengthField = kTrailerOffset;
constexpr int32_t kNameField = kTrailerOffset + 4;      // 20 x (length byte + 12 characters)
constexpr int32_t kSizeField = kTrailerOffset + 264;    // 20 x 4 bytes
constexpr int32_t kOffsetField = kTrailerOffset + 344;  // 20 x 4 bytes

// Where the key bytes lie (HeaderBlock element numbers, file offset + 1). One choice, shared by
// the installer and the release builder, and made here:
// - the key of entry i is the byte at file offset 4,200 + 47 (i - 1), 4,200 to 5,093: inside the
//   code of every executable part we use (the host launcher's code runs from offset 4,096 to past
//   5,100; an MS-DOS executable of 20 KB or more has its load module there), spread out so that
//   the entries get different keys;
// - each trailer byte's key lies 1,000 bytes before it, at offsets 45,000 to 45,423: zero fill
//   for every executable of up to 45,000 bytes, so that the stored trailer reads as the plain one.
constexpr int32_t kFirstEntryKeyOffset = 4200;
constexpr int32_t kEntryKeySpacing = 47;
constexpr int32_t kTrailerKeyDistance = 1000;
// The shortest executable that holds every entry key.
constexpr int32_t kMinExecutableLength =
    kFirstEntryKeyOffset + kEntryKeySpacing * (kEntryCount - 1) + 1;
int32_t EntryKeyPosition(int entry) noexcept;  // Pre: 1 <= entry <= 20
extern const int32_t TrailerKeyDistance;

// The HeaderBlock: element p (1..46,424) is the file byte at offset p - 1. Element 0, InstallKind,
// and what extraction reads (sizes, offsets, keys) are kept beside the block, which is needed no
// longer than start-up: on MS-DOS it is given back then (platform/far_blocks.h).
constexpr int32_t kHeaderBlockSize = kHeaderAreaLength + 1;
HeaderByte* HeaderBlock() noexcept;
uint8_t InstallKind() noexcept;
void SetInstallKind(uint8_t kind) noexcept;

// XORs every trailer element with the element TrailerKeyDistance before it, then keeps each
// entry's size, offset and key.
void UnscrambleTrailer() noexcept;
// The total length is read from the (unscrambled) HeaderBlock, the entries' fields from what
// UnscrambleTrailer kept; the numbers are signed 32-bit values.
int32_t TrailerTotalLength() noexcept;
int32_t EntrySize(int entry) noexcept;    // Pre: 1 <= entry <= 20
int32_t EntryOffset(int entry) noexcept;  // Pre: 1 <= entry <= 20
// The same sizes and offsets together, entry 1 at index 0.
struct EntryPlaces {
  int32_t size[kEntryCount];
  int32_t offset[kEntryCount];
};
const EntryPlaces& TrailerEntries() noexcept;
uint8_t EntryKey(int entry) noexcept;  // Pre: 1 <= entry <= 20

// The installer's own table of output names and timestamp.
struct DateTimeRecord {
  uint16_t year, month, day, hour, minute, second;
};
extern const DateTimeRecord ReleaseTimestamp;
constexpr uint16_t kReleaseDatePacked = 0x1CDA;   // 1994-06-26
constexpr uint16_t kReleaseTimePacked = 0xA000;   // 20:00:00
const char* BuiltInFileName(int entry) noexcept;  // Pre: 1 <= entry <= 20
