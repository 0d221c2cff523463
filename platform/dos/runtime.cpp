// What the compiler expects of a C library and its support library, for the freestanding MS-DOS
// build: the memory functions it calls for copies and fills, and 64-bit division (the 32-bit
// processor divides 64 bits by 32 at most).
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  auto* d = static_cast<uint8_t*>(to);
  const auto* s = static_cast<const uint8_t*>(from);
  while (n-- != 0) *d++ = *s++;
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  auto* d = static_cast<uint8_t*>(to);
  const auto* s = static_cast<const uint8_t*>(from);
  if (d < s) {
    while (n-- != 0) *d++ = *s++;
  } else {
    while (n-- != 0) d[n] = s[n];
  }
  return to;
}

void* memset(void* to, int value, size_t n) {
  auto* d = static_cast<uint8_t*>(to);
  while (n-- != 0) *d++ = static_cast<uint8_t>(value);
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const auto* p = static_cast<const uint8_t*>(a);
  const auto* q = static_cast<const uint8_t*>(b);
  for (; n != 0; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

// Long division, one quotient bit at a time, with shifts by one and subtractions only: the
// compiler turns 64-bit division, and shifts by a variable count, into calls of such functions.
static uint64_t DivideUnsigned(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
  uint64_t quotient = 0;
  uint64_t rest = 0;
  for (int step = 0; step < 64; ++step) {
    rest = rest << 1 | dividend >> 63;
    dividend <<= 1;
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  if (remainder != nullptr) *remainder = rest;
  return quotient;
}

uint64_t __udivdi3(uint64_t a, uint64_t b) {
  return DivideUnsigned(a, b, nullptr);
}

uint64_t __umoddi3(uint64_t a, uint64_t b) {
  uint64_t rest;
  DivideUnsigned(a, b, &rest);
  return rest;
}

static uint64_t Magnitude(int64_t v) {
  return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Quotients round toward zero; a remainder takes the dividend's sign.
int64_t __divdi3(int64_t a, int64_t b) {
  const uint64_t q = DivideUnsigned(Magnitude(a), Magnitude(b), nullptr);
  return (a < 0) != (b < 0) ? static_cast<int64_t>(uint64_t{0} - q) : static_cast<int64_t>(q);
}

int64_t __moddi3(int64_t a, int64_t b) {
  uint64_t rest;
  DivideUnsigned(Magnitude(a), Magnitude(b), &rest);
  return a < 0 ? static_cast<int64_t>(uint64_t{0} - rest) : static_cast<int64_t>(rest);
}

}  // extern "C"
