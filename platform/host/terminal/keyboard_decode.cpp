#include "platform/host/terminal/keyboard_decode.h"

#include "platform/host/terminal/terminal_glyphs.h"

namespace {

constexpr uint8_t kEsc = 27;

// The key of "ESC [ <number> ~" (vt220 and xterm function and editing keys).
uint16_t TildeKey(int number) noexcept {
  switch (number) {
    case 1:
    case 7:
      return PcExtendedKey(kScanHome);
    case 2:
      return PcExtendedKey(kScanIns);
    case 3:
      return PcExtendedKey(kScanDel);
    case 4:
    case 8:
      return PcExtendedKey(kScanEnd);
    case 5:
      return PcExtendedKey(kScanPgUp);
    case 6:
      return PcExtendedKey(kScanPgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:  // F1-F5
      return PcExtendedKey(static_cast<uint8_t>(kScanF1 + number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:  // F6-F10
      return PcExtendedKey(static_cast<uint8_t>(kScanF1 + 5 + number - 17));
    default:
      return 0;
  }
}

// The key of a final letter of "ESC [ ..." or "ESC O ...".
uint16_t LetterKey(uint8_t final) noexcept {
  switch (final) {
    case 'A':
      return PcExtendedKey(kScanUp);
    case 'B':
      return PcExtendedKey(kScanDown);
    case 'C':
      return PcExtendedKey(kScanRight);
    case 'D':
      return PcExtendedKey(kScanLeft);
    case 'H':
      return PcExtendedKey(kScanHome);
    case 'F':
      return PcExtendedKey(kScanEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':  // F1-F4
      return PcExtendedKey(static_cast<uint8_t>(kScanF1 + final - 'P'));
    case 'M':
      return PcCharacterKey(13);  // keypad Enter in application mode
    default:
      return 0;
  }
}

// "ESC [" and what follows: parameters, intermediates, a final byte.
size_t DecodeCsi(const uint8_t* bytes, size_t count, bool final, uint16_t* key) noexcept {
  // The Linux console's F1-F5: ESC [ [ A to E.
  if (count >= 3 && bytes[2] == '[') {
    if (count < 4) return final ? count : 0;
    *key = bytes[3] >= 'A' && bytes[3] <= 'E'
               ? PcExtendedKey(static_cast<uint8_t>(kScanF1 + bytes[3] - 'A'))
               : 0;
    return 4;
  }
  int number = -1;  // the first parameter; later ones (modifiers) are not looked at
  bool firstParameter = true;
  for (size_t i = 2; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (firstParameter) number = (number < 0 ? 0 : number) * 10 + (b - '0');
      if (number > 1000) number = 1000;
    } else if (b == ';' || b == ':') {
      firstParameter = false;
    } else if (b >= 0x20 && b <= 0x3F) {
      // other parameter and intermediate bytes
    } else if (b >= 0x40 && b <= 0x7E) {
      *key = b == '~' ? TildeKey(number) : LetterKey(b);
      return i + 1;
    } else {
      // Not a sequence after all: drop what came so far, the byte starts the next key.
      *key = 0;
      return i;
    }
  }
  return final ? count : 0;
}

}  // namespace

size_t DecodeTerminalKey(const uint8_t* bytes, size_t count, bool final, uint16_t* key) noexcept {
  *key = 0;
  const uint8_t b = bytes[0];
  if (b == kEsc) {
    if (count == 1) {
      if (!final) return 0;
      *key = PcCharacterKey(kEsc);
      return 1;
    }
    if (bytes[1] == '[') return DecodeCsi(bytes, count, final, key);
    if (bytes[1] == 'O') {
      // SS3, possibly with a modifier digit before the final letter (ESC O 2 P).
      size_t i = 2;
      while (i < count && bytes[i] >= '0' && bytes[i] <= '9') ++i;
      if (i >= count) return final ? count : 0;
      *key = LetterKey(bytes[i]);
      return i + 1;
    }
    // Esc followed by something else (Alt and a key, or Esc typed fast before another key): the
    // Esc key; what follows is a key of its own.
    *key = PcCharacterKey(kEsc);
    return 1;
  }
  if (b == 0) return 1;  // Ctrl-Space and Ctrl-@: no key of a PC gives a zero character
  if (b == 127) {        // the Backspace key of most terminals
    *key = PcCharacterKey(8);
    return 1;
  }
  if (b < 0x80) {
    *key = PcCharacterKey(b);
    return 1;
  }
  char32_t u = 0;
  const int length = DecodeUtf8(bytes, count, &u);
  if (length == 0) return final ? count : 0;
  if (length < 0) return 1;
  const int c = UnicodeToCp437(u);
  if (c > 0) *key = PcCharacterKey(static_cast<uint8_t>(c));
  return static_cast<size_t>(length);
}
