// Code page 437 as Unicode: the glyphs a PC shows for every byte, the control characters
// included (1 is a smiling face, 127 a house), and back.
#pragma once

#include <cstdint>
#include <string>

// The glyph of a byte; 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t c) noexcept;
// The byte whose glyph this is, or -1. Blank maps to 32.
int UnicodeToCp437(char32_t u) noexcept;
void AppendUtf8(std::string& out, char32_t u);
std::string Cp437ToUtf8(const uint8_t* bytes, size_t count);
// Decodes one UTF-8 sequence at text[0..count): its code point and length, 0 when incomplete,
// -1 (length 1) when malformed.
int DecodeUtf8(const uint8_t* text, size_t count, char32_t* out) noexcept;
// Text in UTF-8 back to code page 437; false when a character has no byte.
bool Utf8ToCp437(const std::string& text, std::string& out);
// The VT100 line-drawing character (a key of terminfo's acsc) that draws a glyph of the code
// page, single and double lines alike, blocks and a few signs; 0 for none.
char Cp437LineDrawing(uint8_t c) noexcept;
// A plain ASCII character that stands for a glyph where a terminal cannot show it.
char Cp437StandIn(uint8_t c) noexcept;
