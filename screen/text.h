// The one text type of the installer: at most 255 characters of code page 437, like a Pascal
// string. Anything that would make it longer is cut at 255. The characters are always followed by
// a zero byte, so a Text can be handed to the platform as an ASCIIZ name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/precondition.h"

struct Text {
  static constexpr int kCapacity = 255;

  uint8_t length = 0;
  uint8_t chars[kCapacity + 1] = {};

  constexpr Text() = default;
  // A zero-terminated literal or name, cut at 255 characters.
  Text(const char* asciiz) noexcept;  // NOLINT(google-explicit-constructor): texts read naturally
  // The first count bytes of data, cut at 255.
  Text(const void* data, size_t count) noexcept;

  // Character i counted from 1, as the installer's texts are indexed. Pre: 1 <= i <= length.
  uint8_t At(int i) const noexcept {
    VELOMAR_PRE(i >= 1 && i <= length);
    return chars[i - 1];
  }
  const char* Asciiz() const noexcept { return reinterpret_cast<const char*>(chars); }
  bool Empty() const noexcept { return length == 0; }

  // Appending keeps the 255-character cut.
  Text& operator+=(const Text& tail) noexcept;
  Text& operator+=(char c) noexcept;
  void Push(uint8_t c) noexcept;
  // Keeps the first count characters (no effect when count >= length).
  void Truncate(int count) noexcept;
};

Text operator+(Text head, const Text& tail) noexcept;
bool operator==(const Text& a, const Text& b) noexcept;
