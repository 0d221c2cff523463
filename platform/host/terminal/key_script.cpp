/*
 * Turns a key script into bursts of 16-bit key codes, one burst for each line that yields keys.
 * ParseKeyScript splits the text into lines; ParseLine walks a line from left to right, converting
 * quoted text to code page 437 characters and handing bare words to NameKey. The first bad line
 * ends the parse with its number in the error, and the bursts of the lines before it are by then
 * already in the caller's vector, which is appended to and not cleared.
 */
#include "platform/host/terminal/key_script.h"

#include <cstring>
#include <sstream>

#include "platform/host/terminal/keyboard_decode.h"
#include "platform/host/terminal/terminal_glyphs.h"

namespace {

struct NamedKey {
  const char* name;
  uint16_t key;
};

const NamedKey kNamedKeys[] = {
    {"Esc", PcCharacterKey(27)},        {"Enter", PcCharacterKey(13)},
    {"Tab", PcCharacterKey(9)},         {"Backspace", PcCharacterKey(8)},
    {"Up", PcExtendedKey(kScanUp)},     {"Down", PcExtendedKey(kScanDown)},
    {"Left", PcExtendedKey(kScanLeft)}, {"Right", PcExtendedKey(kScanRight)},
    {"Home", PcExtendedKey(kScanHome)}, {"End", PcExtendedKey(kScanEnd)},
    {"PgUp", PcExtendedKey(kScanPgUp)}, {"PgDn", PcExtendedKey(kScanPgDn)},
    {"Ins", PcExtendedKey(kScanIns)},   {"Del", PcExtendedKey(kScanDel)},
};

// Names match exactly, case included; key is left untouched when the result is false.
bool NameKey(const std::string& token, uint16_t* key) {
  for (const NamedKey& named : kNamedKeys) {
    if (token == named.name) {
      *key = named.key;
      return true;
    }
  }
  if (token.size() >= 2 && token[0] == 'F') {
    const std::string digits = token.substr(1);
    // One or two digits at this point, so stoi can neither throw nor overflow. F05 passes as F5,
    // while F0 and F11 end in false.
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 2) {
      const int n = std::stoi(digits);
      if (n >= 1 && n <= 10) {
        *key = PcExtendedKey(static_cast<uint8_t>(kScanF1 + n - 1));
        return true;
      }
    }
  }
  // Capitals only, mapped to control codes 1 to 26: Ctrl-C gives 3, and Ctrl-M gives 13, the same
  // key as Enter.
  if (token.size() == 6 && token.compare(0, 5, "Ctrl-") == 0 && token[5] >= 'A' &&
      token[5] <= 'Z') {
    *key = PcCharacterKey(static_cast<uint8_t>(token[5] - 'A' + 1));
    return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line into a burst; false with a reason.
bool ParseLine(const std::string& line, KeyBurst& burst, std::string& reason) {
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (c == '"') {
      ++at;
      std::string utf8;
      bool closed = false;
      // Converts the text gathered so far in one go, since a UTF-8 character may span several
      // bytes and cannot be converted byte by byte.
      auto flush = [&]() {
        std::string bytes;
        if (!Utf8ToCp437(utf8, bytes)) return false;
        for (char b : bytes) burst.push_back(PcCharacterKey(static_cast<uint8_t>(b)));
        utf8.clear();
        return true;
      };
      while (at < line.size()) {
        const char t = line[at];
        if (t == '"') {
          closed = true;
          ++at;
          break;
        }
        if (t == '\\') {
          // A backslash that ends the line leaves closed false, so it is reported as a missing
          // closing quote.
          if (at + 1 >= line.size()) break;
          const char e = line[at + 1];
          if (e == '"' || e == '\\') {
            utf8 += e;
            at += 2;
          } else if (e == 'x' && at + 3 < line.size() && HexDigit(line[at + 2]) >= 0 &&
                     HexDigit(line[at + 3]) >= 0) {
            // The text before the escape must go out first, or its keys would land behind the
            // escape's own.
            if (!flush()) {
              reason = "a character outside code page 437";
              return false;
            }
            // The byte becomes a key without conversion: \x41 gives 4 * 16 + 1 = 65, the letter A.
            burst.push_back(PcCharacterKey(
                static_cast<uint8_t>(HexDigit(line[at + 2]) * 16 + HexDigit(line[at + 3]))));
            at += 4;
          } else {
            reason = "an unknown escape in a quoted text";
            return false;
          }
          continue;
        }
        utf8 += t;
        ++at;
      }
      if (!closed) {
        reason = "a quoted text without its closing quote";
        return false;
      }
      if (!flush()) {
        reason = "a character outside code page 437";
        return false;
      }
      continue;
    }
    // A bare word runs to the next blank, quotes included: Enter"a" is one unknown name, whereas
    // "a"Enter is read as two items.
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    const std::string token = line.substr(at, end - at);
    uint16_t key = 0;
    if (!NameKey(token, &key)) {
      reason = "unknown key name \"" + token + "\"";
      return false;
    }
    burst.push_back(key);
    at = end;
  }
  return true;
}

}  // namespace

bool ParseKeyScript(const std::string& script, std::vector<KeyBurst>& bursts, std::string& error) {
  std::istringstream lines(script);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t first = line.find_first_not_of(" \t\r");
    // The line is already counted, so error numbers include blank and comment lines. A # after
    // other items starts no comment and is read as a key name.
    if (first == std::string::npos || line[first] == '#') continue;
    KeyBurst burst;
    std::string reason;
    if (!ParseLine(line, burst, reason)) {
      error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    // A line holding just "" parses but yields no keys, and adds no burst.
    if (!burst.empty()) bursts.push_back(burst);
  }
  return true;
}
