// The unscrambling of a stored file's bytes in the transfer buffer.
#pragma once

#include <cstdint>

#include "platform/far_blocks.h"

// XORs the first n bytes at bytes with the key, in place: most of the work of an extraction.
void Unscramble(BufferByte* bytes, uint16_t n, uint8_t key) noexcept;
