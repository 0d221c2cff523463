// The decoding of what a terminal sends for a key, into the key a PC keyboard gives for it
// (pc_keys.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host/terminal/pc_keys.h"

// Decodes the key at the start of bytes[0..count). Returns the bytes used, with *key the key or
// 0 when they make no key (an unknown sequence, a character outside code page 437). Returns 0
// when the bytes may be the start of a longer sequence; with final set (no more bytes are
// coming soon) a lone Esc is the Esc key and an unfinished sequence is dropped.
// Pre: count > 0.
size_t DecodeTerminalKey(const uint8_t* bytes, size_t count, bool final, uint16_t* key) noexcept;
