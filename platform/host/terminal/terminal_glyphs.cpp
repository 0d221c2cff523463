/*
 * Translates between code page 437 bytes, Unicode and UTF-8, and picks substitutes for terminals
 * that are not sent UTF-8. Both directions share one 256-entry glyph table: a byte indexes it
 * directly, and a code point is searched for in it. The text functions are loops over these
 * single-character steps. The last two functions work from the byte alone; SendGlyph takes the
 * line-drawing key first and falls back to the ASCII character when the terminal has nothing for
 * that key.
 */
#include "platform/host/terminal/terminal_glyphs.h"

#include <iconv.h>

#include <cstring>

namespace {

// The glyphs of the control characters, which no code page converter gives.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

struct GlyphTable {
  char32_t glyph[256] = {};
  GlyphTable() noexcept {
    for (int c = 0; c < 32; ++c) glyph[c] = kControlGlyphs[c];
    for (int c = 32; c < 127; ++c) glyph[c] = static_cast<char32_t>(c);
    glyph[127] = U'\u2302';
    // The upper half from the C library's converter (glibc knows CP437).
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    // Each entry starts as a question mark, so a missing converter or a failed byte still leaves
    // something printable. The reverse search never returns such an entry, because UnicodeToCp437
    // answers the real question mark, 63, before it searches.
    for (int c = 128; c < 256; ++c) {
      glyph[c] = U'?';
      if (cd == reinterpret_cast<iconv_t>(-1)) continue;
      char in = static_cast<char>(c);
      uint8_t out[4] = {};
      char* inp = &in;
      char* outp = reinterpret_cast<char*>(out);
      size_t inLeft = 1, outLeft = 4;
      // A full four-byte unit must have been written. Joining the bytes from lowest to highest
      // matches UTF-32LE whatever the byte order of the host.
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
        glyph[c] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// The table is built on the first call, so the converter is opened once and later lookups only
// read.
const GlyphTable& Table() noexcept {
  static const GlyphTable table;
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) noexcept {
  return Table().glyph[c];
}

// Unicode control characters give -1: the table holds pictures for bytes below 32, so U+000A
// matches nothing, while U+263A gives 1.
int UnicodeToCp437(char32_t u) noexcept {
  if (u >= 32 && u < 127) return static_cast<int>(u);
  const GlyphTable& table = Table();
  for (int c = 1; c < 256; ++c)
    if (table.glyph[c] == u) return c;
  // Look-alikes a keyboard or an editor may give for the Greek letters of the code page.
  switch (u) {
    case U'\u03B2':
      return 0xE1;  // beta for sharp s
    case U'\u03BC':
      return 0xE6;  // mu for micro
    case U'\u2126':
      return 0xEA;  // ohm for omega
    default:
      return -1;
  }
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // For example, U+2302 becomes E2 8C 82: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string Cp437ToUtf8(const uint8_t* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) AppendUtf8(out, Cp437ToUnicode(bytes[i]));
  return out;
}

// Writes *out only on success. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and returns 2.
int DecodeUtf8(const uint8_t* text, size_t count, char32_t* out) noexcept {
  if (count == 0) return 0;
  const uint8_t lead = text[0];
  int length;
  char32_t value;
  if (lead < 0x80) {
    *out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    // Checked byte by byte, so a wrong byte already present is reported as malformed even when the
    // sequence is also too short: E2 41 gives -1, E2 alone gives 0.
    if (static_cast<size_t>(i) >= count) return 0;
    if ((text[i] & 0xC0) != 0x80) return -1;
    value = value << 6 | (text[i] & 0x3F);
  }
  *out = value;
  return length;
}

// Appends to out without clearing it, and keeps the convertible characters even when it returns
// false.
bool Utf8ToCp437(const std::string& text, std::string& out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  bool whole = true;
  while (at < text.size()) {
    char32_t u = 0;
    const int length = DecodeUtf8(bytes + at, text.size() - at, &u);
    // A sequence cut off by the end of the text counts as malformed here. Skipping a single byte
    // lets decoding resume at the next good character, so E2 41 still yields the A.
    if (length <= 0) {
      whole = false;
      ++at;
      continue;
    }
    at += length;
    const int c = UnicodeToCp437(u);
    if (c < 0) {
      whole = false;
      continue;
    }
    out += static_cast<char>(c);
  }
  return whole;
}

char Cp437LineDrawing(uint8_t c) noexcept {
  // 0xB0-0xDF: shades, the box-drawing characters (double lines as single ones) and blocks.
  static const char kBoxes[] =
      "aaaxuuukkuxkjjjkmvwtqntt"   // B0-C7
      "mlvwtqnvvwwmmllnnjl00000";  // C8-DF
  // The table needs exactly 48 entries, one per byte. 0xC4 is index 20 and 0xCD index 29, both q,
  // the horizontal line.
  if (c >= 0xB0 && c <= 0xDF) return kBoxes[c - 0xB0];
  switch (c) {
    case 0x04:
      return '`';  // diamond
    case 0x18:
      return '-';  // arrows
    case 0x19:
      return '.';
    case 0x1A:
      return '+';
    case 0x1B:
      return ',';
    case 0x9C:
      return '}';  // pound
    case 0xE3:
      return '{';  // pi
    case 0xF1:
      return 'g';  // plus-minus
    case 0xF2:
      return 'z';  // greater or equal
    case 0xF3:
      return 'y';  // less or equal
    case 0xF8:
      return 'f';  // degree
    case 0xF9:
    case 0xFA:
      return '~';  // bullet
    case 0xFE:
      return '0';  // square
    default:
      return 0;
  }
}

char Cp437StandIn(uint8_t c) noexcept {
  if (c >= 32 && c < 127) return static_cast<char>(c);
  // 0x80-0xA7: letters with accents as the letters, then the signs that have a look-alike.
  static const char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao";
  if (c >= 0x80 && c <= 0xA7) return kLetters[c - 0x80];
  if (c >= 0xB0 && c <= 0xDF) {
    // Reuses the line-drawing key to group the shapes, so single and double lines share a
    // character: 0xB3 and 0xBA both give x and thus a vertical bar.
    switch (Cp437LineDrawing(c)) {
      case 'a':
        return ':';
      case 'x':
        return '|';
      case 'q':
        return '-';
      case '0':
        return '#';
      default:
        return '+';  // corners and joints
    }
  }
  switch (c) {
    case 0x18:
      return '^';
    case 0x19:
      return 'v';
    case 0x1A:
      return '>';
    case 0x1B:
      return '<';
    case 0xE1:
      return 'B';  // sharp s
    case 0xF1:
      return '#';
    case 0xF2:
      return '>';
    case 0xF3:
      return '<';
    case 0xF8:
      return '\'';
    case 0xF9:
    case 0xFA:
      return '.';
    case 0xFE:
      return '#';
    case 0:
      return ' ';
    default:
      return '?';
  }
}
