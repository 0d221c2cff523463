// What a PC keyboard gives for a key, and the decoding of what a terminal sends for it.
// A key is a character in the low byte and a scan code in the high byte; extended keys have
// character 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t PcExtendedKey(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}
constexpr uint8_t kScanF1 = 59, kScanF10 = 68, kScanHome = 71, kScanUp = 72, kScanPgUp = 73,
                  kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
                  kScanIns = 82, kScanDel = 83;

// The key of a typed character of code page 437, with the scan code of its key on a US keyboard
// (0 for characters that no key gives directly, as when typed with Alt and the keypad).
uint16_t PcCharacterKey(uint8_t character) noexcept;

// Decodes the key at the start of bytes[0..count). Returns the bytes used, with *key the key or
// 0 when they make no key (an unknown sequence, a character outside code page 437). Returns 0
// when the bytes may be the start of a longer sequence; with final set (no more bytes are
// coming soon) a lone Esc is the Esc key and an unfinished sequence is dropped.
// Pre: count > 0.
size_t DecodeTerminalKey(const uint8_t* bytes, size_t count, bool final, uint16_t* key) noexcept;
