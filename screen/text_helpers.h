// Small functions on texts shared by the screens and the file workers. None changes its argument.
#pragma once

#include "screen/text.h"

// 'a'..'z' become 'A'..'Z'; every other character, 128-255 included, stays.
Text UpperCase(const Text& text) noexcept;
// Without the trailing run of blanks and underscores.
Text TrimRight(const Text& text) noexcept;
// count copies of c.
Text Replicate(uint8_t c, int count) noexcept;
// Exactly width characters: padded with blanks or cut. A width of 0 or less gives empty text.
Text PadOrCut(const Text& text, int width) noexcept;
// Centred within its own length: the trailing blanks are shared out, an odd one to the left.
// Pre: the text starts with a character above 32 and all its blanks are at the end; any other
// text comes back unchanged.
Text Centre(const Text& text) noexcept;
// The path up to and including its last backslash, or empty text.
Text DirectoryPart(const Text& path) noexcept;
