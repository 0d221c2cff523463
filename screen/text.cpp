/*
 * Builds, grows, cuts and compares counted texts, keeping a zero at chars[length] and dropping
 * whatever would pass 255 characters.
 */
#include "screen/text.h"

Text::Text(const char* asciiz) noexcept {
  while (asciiz[length] != '\0' && length < kCapacity) {
    chars[length] = static_cast<uint8_t>(asciiz[length]);
    ++length;
  }
  chars[length] = 0;
}

Text::Text(const void* data, size_t count) noexcept {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Clamped before the narrowing to uint8_t, which would turn a count of 256 into 0.
  if (count > static_cast<size_t>(kCapacity)) count = kCapacity;
  for (size_t i = 0; i < count; ++i) chars[i] = bytes[i];
  length = static_cast<uint8_t>(count);
  chars[length] = 0;
}

void Text::Push(uint8_t c) noexcept {
  // One more increment at 255 would wrap length to 0.
  if (length == kCapacity) return;
  chars[length++] = c;
  chars[length] = 0;
}

Text& Text::operator+=(const Text& tail) noexcept {
  for (int i = 0; i < tail.length; ++i) Push(tail.chars[i]);
  return *this;
}

Text& Text::operator+=(char c) noexcept {
  Push(static_cast<uint8_t>(c));
  return *this;
}

void Text::Truncate(int count) noexcept {
  if (count < 0) count = 0;
  if (count >= length) return;
  length = static_cast<uint8_t>(count);
  chars[length] = 0;
}

// head is a copy, so the caller's left operand stays unchanged.
Text operator+(Text head, const Text& tail) noexcept {
  return head += tail;
}

bool operator==(const Text& a, const Text& b) noexcept {
  if (a.length != b.length) return false;
  // Stops at length, since Truncate leaves old characters beyond the zero.
  for (int i = 0; i < a.length; ++i)
    if (a.chars[i] != b.chars[i]) return false;
  return true;
}
