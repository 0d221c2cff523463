/*
 * Checks how the text of a check record becomes numbers and how those numbers are judged. The
 * first tables fix the hex digit rule and the window that a checked length must fall in. The later
 * tests build whole records as text with integrity_reference, copy them into a CheckRecord through
 * RecordOf, and read back the length, the stream values and the first mismatch. No test shares
 * state with another.
 */
#include "integrity/check_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "integrity_reference.h"

namespace {

// The parser refuses nothing: every character adds its digit value to 16 times the total so far,
// so "1 " gives 1 * 16 - 16 = 0.
TEST(HexDigits, TheDigitRule) {
  const struct {
    const char* text;
    int32_t asLong;
    // In each row this is the low 16 bits of asLong: 0x12345 gives 0x2345, and -16 gives 0xFFF0.
    uint16_t asWord;
  } cases[] = {
      {"", 0, 0},
      {"0", 0, 0},
      {"9", 9, 9},
      {"A", 10, 10},
      {"F", 15, 15},
      {"a", 10, 10},
      {"f", 15, 15},
      {"1aBc", 0x1ABC, 0x1ABC},
      {"1ABC", 0x1ABC, 0x1ABC},
      {"FFFFF", 0xFFFFF, 0xFFFF},
      {"fffff", 0xFFFFF, 0xFFFF},
      {"12345", 0x12345, 0x2345},
      {"G", 16, 16},  // any letter counts, past "F" too
      {"g", 16, 16},  // upper-cased first
      {"z", 35, 35},
      {" ", -16, 0xFFF0},  // below "0": a negative digit
      {"1 ", 16 - 16, 0},
      {"/", -1, 0xFFFF},
      {":", 3, 3},               // above "9" and not a letter: code - 55
      {"\xFF", 200, 200},        // 128-255 are not upper-cased
      {"FFFFFFFF", -1, 0xFFFF},  // 32 bits, wrapping
      {"100000000", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexToLong(c.text), c.asLong) << '"' << c.text << '"';
    EXPECT_EQ(HexToWord(c.text), c.asWord) << '"' << c.text << '"';
  }
}

// Both ends of the window are accepted, and a length outside it is replaced by the size. With
// INT32_MIN as the size, size - 8192 does not fit in 32 bits.
TEST(HoldCheckedLength, KeptOnlyWithinSizeLess8192ToSize) {
  const struct {
    int32_t length, size, held;
  } cases[] = {
      {100000 - 8192, 100000, 100000 - 8192},  // exactly size - 8,192
      {100000 - 8193, 100000, 100000},         // one below
      {100000, 100000, 100000},                // exactly size
      {100001, 100000, 100000},                // one above
      {50000, 100000, 100000},
      {-2, 70, -2},  // a small archive may name nothing at all
      {-8122, 70, -8122},
      {-8123, 70, 70},
      {0, 8192, 0},
      {-1, 8192, 8192},
      {1048573, 1048573 + 8192, 1048573},
      {1048573, 1048573 + 8193, 1048573 + 8193},  // too big for five digits to reach
      {INT32_MIN, 5, 5},
      {INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoldCheckedLength(c.length, c.size), c.held)
        << "length " << c.length << " size " << c.size;
}

// The text must hold at least kCheckRecordLength bytes, as the copy does not check; no terminator
// is added.
CheckRecord RecordOf(const std::string& text) {
  CheckRecord record;
  std::memcpy(record.bytes, text.data(), kCheckRecordLength);
  return record;
}

TEST(CheckRecordFields, LengthAndValuesAtTheirPositions) {
  // The values include 0x0000 and 0xFFFF, the ends of the 16-bit range.
  integrity_reference::Values values = {{0x1A2B, 0xC3D4, 0x0000, 0xFFFF}};
  const CheckRecord record = RecordOf(integrity_reference::RecordText(0x186A2, values));
  // The record stores the length plus 2: 0x186A2 is read as 0x186A0, which is 100000.
  EXPECT_EQ(CheckedLengthOf(record, 100000), 0x186A0);
  EXPECT_EQ(CheckedLengthOf(record, 100000 + 8192), 0x186A0);
  EXPECT_EQ(CheckedLengthOf(record, 100000 + 8193), 100000 + 8193);
  // 100000 is one above this size, so the size comes back instead.
  EXPECT_EQ(CheckedLengthOf(record, 99999), 99999);
  // Streams are numbered from 1, the array from 0.
  for (int k = 1; k <= kStreamCount; ++k) EXPECT_EQ(ExpectedValueOf(record, k), values.v[k - 1]);
  // Zero means that all the streams agree.
  EXPECT_EQ(FirstMismatch(record, values.v), 0);
}

TEST(CheckRecordFields, LowerCaseDigitsGiveTheSameValues) {
  integrity_reference::Values values = {{0xABCD, 0xEF01, 0xA0B0, 0xC0DE}};
  std::string upper = integrity_reference::RecordText(0xFABC2, values);
  std::string lower = upper;
  for (char& c : lower)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  // Without a letter among the digits the two records would be equal and the comparison would
  // prove nothing.
  ASSERT_NE(upper, lower);
  const CheckRecord u = RecordOf(upper), l = RecordOf(lower);
  EXPECT_EQ(CheckedLengthOf(l, 0xFABC0), CheckedLengthOf(u, 0xFABC0));
  EXPECT_EQ(CheckedLengthOf(l, 0xFABC0), 0xFABC0);
  for (int k = 1; k <= kStreamCount; ++k) EXPECT_EQ(ExpectedValueOf(l, k), ExpectedValueOf(u, k));
  EXPECT_EQ(FirstMismatch(l, values.v), 0);
}

// When several streams differ, the lowest number is reported: {1, 0, 0, 0} against {1, 2, 3, 4}
// gives 2.
TEST(CheckRecordFields, FirstMismatchStopsAtTheFirstDifference) {
  const integrity_reference::Values stored = {{1, 2, 3, 4}};
  const CheckRecord record = RecordOf(integrity_reference::RecordText(2, stored));
  const struct {
    uint16_t computed[kStreamCount];
    int first;
  } cases[] = {
      {{1, 2, 3, 4}, 0}, {{0, 2, 3, 4}, 1}, {{1, 0, 0, 0}, 2},
      {{1, 2, 0, 4}, 3}, {{1, 2, 3, 5}, 4}, {{4, 3, 2, 1}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstMismatch(record, c.computed), c.first);
}

}  // namespace
