#include "platform/host/terminal/key_script.h"

#include <sstream>

#include "platform/host/terminal/pc_keys.h"
#include "platform/host/terminal/terminal_glyphs.h"

namespace {

// A key name of the key scripts: a name of the key table as it spells it, F1 to F10, or Ctrl-A to
// Ctrl-Z. A blank is typed in quotes there, so "Space" is no key name of theirs.
bool NameKey(const std::string& token, uint16_t* key) {
  return token != "Space" && PcKeyOfName(token, /*anyCase=*/false, key);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The keys of the UTF-8 text gathered so far, onto the burst, and the text emptied; false with
// the reason when a character is not in code page 437.
bool TypeText(std::string& utf8, KeyBurst& burst, std::string& reason) {
  std::string bytes;
  if (!Utf8ToCp437(utf8, bytes)) {
    reason = "a character outside code page 437";
    return false;
  }
  for (char b : bytes) burst.push_back(PcCharacterKey(static_cast<uint8_t>(b)));
  utf8.clear();
  return true;
}

// The escape at line[at] (a backslash) inside a quoted text: \" and \\ go into the text, \xNN
// types the code page 437 byte after what came before it. The escape's length, or 0 with the
// reason when it is none of them.
size_t TakeEscape(const std::string& line, size_t at, std::string& utf8, KeyBurst& burst,
                  std::string& reason) {
  const char e = line[at + 1];
  if (e == '"' || e == '\\') {
    utf8 += e;
    return 2;
  }
  if (e == 'x' && at + 3 < line.size() && HexDigit(line[at + 2]) >= 0 &&
      HexDigit(line[at + 3]) >= 0) {
    if (!TypeText(utf8, burst, reason)) return 0;
    burst.push_back(
        PcCharacterKey(static_cast<uint8_t>(HexDigit(line[at + 2]) * 16 + HexDigit(line[at + 3]))));
    return 4;
  }
  reason = "an unknown escape in a quoted text";
  return 0;
}

// The quoted text whose opening quote is at line[*at], typed onto the burst; *at goes past its
// closing quote. False with the reason.
bool TakeQuoted(const std::string& line, size_t* at, KeyBurst& burst, std::string& reason) {
  std::string utf8;
  for (size_t i = *at + 1; i < line.size();) {
    if (line[i] == '"') {
      *at = i + 1;
      return TypeText(utf8, burst, reason);
    }
    if (line[i] != '\\') {
      utf8 += line[i++];
      continue;
    }
    if (i + 1 >= line.size()) break;
    const size_t length = TakeEscape(line, i, utf8, burst, reason);
    if (length == 0) return false;
    i += length;
  }
  reason = "a quoted text without its closing quote";
  return false;
}

// The key name that starts at line[*at], onto the burst; *at goes past it. False with the reason.
bool TakeName(const std::string& line, size_t* at, KeyBurst& burst, std::string& reason) {
  size_t end = *at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string token = line.substr(*at, end - *at);
  uint16_t key = 0;
  if (!NameKey(token, &key)) {
    reason = "unknown key name \"" + token + "\"";
    return false;
  }
  burst.push_back(key);
  *at = end;
  return true;
}

// One line into a burst; false with a reason.
bool ParseLine(const std::string& line, KeyBurst& burst, std::string& reason) {
  size_t at = 0;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      ++at;
    } else if (line[at] == '"') {
      if (!TakeQuoted(line, &at, burst, reason)) return false;
    } else if (!TakeName(line, &at, burst, reason)) {
      return false;
    }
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
