// The check record: 67 bytes that begin 70 bytes before the end of the distribution archive and
// hold, as hexadecimal text, the length to check plus 2 and the four expected stream values. The
// archive's last 3 bytes are not read.
//
//   positions 1-5    not used
//   positions 6-10   CheckedLength + 2, five digits, most significant first
//   positions 11-26  expected final values of streams 1 to 4, four digits each
//   positions 27-67  read, not used
#pragma once

#include <cstdint>

#include "integrity/checksum_stream.h"
#include "screen/text.h"

constexpr int32_t kCheckRecordBack = 70;  // the record begins this far before the end
constexpr uint16_t kCheckRecordLength = 67;
constexpr int kCheckedLengthPosition = 6;  // 1-based, five digits
constexpr int kCheckedLengthDigits = 5;
constexpr int kExpectedValuePosition = 11;  // stream k's four digits begin at 11 + 4 (k - 1)
constexpr int kExpectedValueDigits = 4;
// The checked length may fall short of the archive's size by this much at most.
constexpr int32_t kCheckedLengthSlack = 8192;
// The most that five digits can name once the 2 is taken off.
constexpr int32_t kMaxRecordedLength = 0xFFFFF - 2;

struct CheckRecord {
  uint8_t bytes[kCheckRecordLength] = {};
};

// Hexadecimal digits, first to last: a character up to "9" counts code - 48 (so characters below
// "0" count negative), any other is upper-cased ("a" to "z" only) and counts code - 55. No
// character is rejected; an empty text gives 0. HexToLong keeps a signed 32-bit value (wrapping
// as the 32-bit register does), HexToWord the low 16 bits.
int32_t HexToLong(const Text& text) noexcept;
uint16_t HexToWord(const Text& text) noexcept;

// A length below size - 8,192 or above size becomes size.
int32_t HoldCheckedLength(int32_t length, int32_t size) noexcept;
// Positions 6-10 less 2, held to the archive of the given size.
int32_t CheckedLengthOf(const CheckRecord& record, int32_t size) noexcept;
// The expected final value of stream 1 to 4.
uint16_t ExpectedValueOf(const CheckRecord& record, int stream) noexcept;
// The verdict on computed values: the streams are compared in order, stopping at the first
// difference. 0 when all four agree, otherwise the first stream (1-4) that differs.
int FirstMismatch(const CheckRecord& record, const uint16_t values[kStreamCount]) noexcept;
