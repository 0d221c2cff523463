#include "payload/release_layout.h"

#include "payload/release_2208.h"
#include "screen/precondition.h"

namespace {

VELOMAR_HEADER_BLOCK_STORAGE HeaderByte headerBlock[kHeaderBlockSize];

// What the steps after start-up read of the HeaderBlock, kept apart from it so that the block
// itself can be given back once the release is validated: element 0 (InstallKind) and each
// entry's size, offset and key.
struct KeptHeader {
  uint8_t installKind;
  uint8_t key[kEntryCount];
  EntryPlaces places;
};
KeptHeader kept;

// The little-endian 32-bit number at HeaderBlock elements first to first + 3, taken as signed.
int32_t ReadNumber(int32_t first) noexcept {
  const uint32_t value = static_cast<uint32_t>(headerBlock[first]) |
                         static_cast<uint32_t>(headerBlock[first + 1]) << 8 |
                         static_cast<uint32_t>(headerBlock[first + 2]) << 16 |
                         static_cast<uint32_t>(headerBlock[first + 3]) << 24;
  return static_cast<int32_t>(value);
}

// The HeaderBlock element that holds the file byte at offset.
constexpr int32_t Element(int32_t offset) {
  return offset + 1;
}

// The output names alone, taken from the table of release 2208 when compiling: the installer
// keeps none of the sizes.
struct BuiltInNames {
  const char* name[kEntryCount];
};
constexpr BuiltInNames NamesOfRelease2208() {
  BuiltInNames names = {};
  for (int i = 0; i < kEntryCount; ++i) names.name[i] = kRelease2208Files[i].name;
  return names;
}
constexpr BuiltInNames kBuiltInFileNames = NamesOfRelease2208();

}  // namespace

static_assert(kTrailerKeyDistance >= kTrailerLength, "trailer keys must lie before the trailer");
static_assert(kMinExecutableLength <= kTrailerOffset - kTrailerKeyDistance,
              "entry keys and trailer keys must not meet");

const int32_t TrailerKeyDistance = kTrailerKeyDistance;

int32_t EntryKeyPosition(int entry) noexcept {
  VELOMAR_PRE(entry >= 1 && entry <= kEntryCount);
  return Element(kFirstEntryKeyOffset + kEntryKeySpacing * (entry - 1));
}

HeaderByte* HeaderBlock() noexcept {
  return headerBlock;
}
uint8_t InstallKind() noexcept {
  return kept.installKind;
}
void SetInstallKind(uint8_t kind) noexcept {
  kept.installKind = kind;
}

void UnscrambleTrailer() noexcept {
  for (int32_t p = Element(kTrailerOffset); p <= kHeaderAreaLength; ++p)
    headerBlock[p] ^= headerBlock[p - TrailerKeyDistance];
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    kept.key[entry - 1] = headerBlock[EntryKeyPosition(entry)];
    kept.places.size[entry - 1] = ReadNumber(Element(kSizeField + 4 * (entry - 1)));
    kept.places.offset[entry - 1] = ReadNumber(Element(kOffsetField + 4 * (entry - 1)));
  }
}

int32_t TrailerTotalLength() noexcept {
  return ReadNumber(Element(kTotalLengthField));
}
int32_t EntrySize(int entry) noexcept {
  VELOMAR_PRE(entry >= 1 && entry <= kEntryCount);
  return kept.places.size[entry - 1];
}
int32_t EntryOffset(int entry) noexcept {
  VELOMAR_PRE(entry >= 1 && entry <= kEntryCount);
  return kept.places.offset[entry - 1];
}
const EntryPlaces& TrailerEntries() noexcept {
  return kept.places;
}
uint8_t EntryKey(int entry) noexcept {
  VELOMAR_PRE(entry >= 1 && entry <= kEntryCount);
  return kept.key[entry - 1];
}

const DateTimeRecord ReleaseTimestamp = {1994, 6, 26, 20, 0, 0};

const char* BuiltInFileName(int entry) noexcept {
  VELOMAR_PRE(entry >= 1 && entry <= kEntryCount);
  return kBuiltInFileNames.name[entry - 1];
}
