#include "integrity/check_record.h"

namespace {

// Unsigned arithmetic, so that a text of many digits wraps as the 32-bit register does instead
// of overflowing.
uint32_t HexValue(const Text& text) noexcept {
  uint32_t value = 0;
  for (int i = 1; i <= text.length; ++i) {
    int c = text.At(i);
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    const int digit = c <= '9' ? c - 48 : c - 55;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

Text Field(const CheckRecord& record, int position, int digits) noexcept {
  return Text(record.bytes + position - 1, static_cast<size_t>(digits));
}

}  // namespace

int32_t HexToLong(const Text& text) noexcept {
  return static_cast<int32_t>(HexValue(text));
}

uint16_t HexToWord(const Text& text) noexcept {
  return static_cast<uint16_t>(HexValue(text));
}

int32_t HoldCheckedLength(int32_t length, int32_t size) noexcept {
  // Wider than 32 bits so that no size can make size - 8,192 overflow; the same comparison
  // wherever it does not.
  if (length < int64_t{size} - kCheckedLengthSlack || length > size) return size;
  return length;
}

int32_t CheckedLengthOf(const CheckRecord& record, int32_t size) noexcept {
  const uint32_t field =
      static_cast<uint32_t>(HexToLong(Field(record, kCheckedLengthPosition, kCheckedLengthDigits)));
  return HoldCheckedLength(static_cast<int32_t>(field - 2), size);
}

uint16_t ExpectedValueOf(const CheckRecord& record, int stream) noexcept {
  return HexToWord(Field(record, kExpectedValuePosition + kExpectedValueDigits * (stream - 1),
                         kExpectedValueDigits));
}

int FirstMismatch(const CheckRecord& record, const uint16_t values[kStreamCount]) noexcept {
  for (int k = 1; k <= kStreamCount; ++k)
    if (ExpectedValueOf(record, k) != values[k - 1]) return k;
  return 0;
}
