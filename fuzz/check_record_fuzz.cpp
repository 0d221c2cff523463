// The integrity test's check record and verdict on an arbitrary archive, against a model written
// from the record's layout: the length field held to the archive, the four streams over the
// checked length (a CRC table made here from the bitwise reference of the tests), the four
// values compared. The gauge is the only part of the screen that the computation may change.
#include <string>

#include "fuzz/fuzz_support.h"
#include "integrity/integrity_reference.h"
#include "integrity/integrity_test.h"

namespace {

// Entry i is the register i * 256 shifted through eight zero bits.
struct CrcTable {
  uint16_t entry[256];
  CrcTable() {
    for (int i = 0; i < 256; ++i)
      entry[i] = integrity_reference::BitwiseCrc(static_cast<uint16_t>(i << 8), 0);
  }
};
const CrcTable kTable;

uint16_t Stream(uint16_t value, const ChecksumStream& stream, const uint8_t* block, size_t count) {
  for (size_t i = 1; i <= count; ++i)
    if ((i & 0xFF) != stream.skipPosition)
      value = static_cast<uint16_t>(value << 8 ^ kTable.entry[(value >> 8 ^ block[i - 1]) & 0xFF]);
  return static_cast<uint16_t>(value ^ stream.xorValue);
}

uint32_t Hex(const uint8_t* digits, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    int c = digits[i];
    if (c >= 'a' && c <= 'z') c -= 32;
    value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - 48 : c - 55);
  }
  return value;
}

bool ModelVerdict(const uint8_t* data, size_t size) {
  if (size < 70) return false;
  const uint8_t* record = data + size - 70;
  int32_t checked = static_cast<int32_t>(Hex(record + 5, 5) - 2);
  const int64_t whole = static_cast<int64_t>(size);
  if (checked < whole - 8192 || checked > whole) checked = static_cast<int32_t>(size);
  uint16_t values[kStreamCount];
  for (int k = 0; k < kStreamCount; ++k) values[k] = ChecksumStreams[k].seed;
  for (int64_t at = 0; at < checked; at += 16384) {
    const size_t count = static_cast<size_t>(checked - at < 16384 ? checked - at : 16384);
    for (int k = 0; k < kStreamCount; ++k)
      values[k] = Stream(values[k], ChecksumStreams[k], data + at, count);
  }
  for (int k = 0; k < kStreamCount; ++k)
    if (static_cast<uint16_t>(Hex(record + 10 + 4 * k, 4)) != values[k]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reset();
  fuzz::WriteHostFile(fuzz::DrivePath("VL2208SL.ZIP"), data, size);
  const std::string before = fuzz::Cells();
  const bool verdict = ArchiveMatchesRecord("C:\\VL2208SL.ZIP", static_cast<int32_t>(size));
  fuzz::CheckCellAccesses();
  FUZZ_CHECK(verdict == ModelVerdict(data, size), verdict ? "passed" : "failed");

  const std::string after = fuzz::Cells();
  for (int cell = 0; cell < 2000; ++cell) {
    const bool gauge = cell >= 15 * 80 + 12 && cell < 15 * 80 + 12 + 57;
    FUZZ_CHECK(after[cell * 2] == before[cell * 2], "a character changed");
    FUZZ_CHECK(gauge || after[cell * 2 + 1] == before[cell * 2 + 1],
               "an attribute outside the gauge changed at cell " + std::to_string(cell));
  }
  return 0;
}
