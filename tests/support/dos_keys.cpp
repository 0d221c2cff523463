#include "support/dos_keys.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// US keyboard scan codes of the printable ASCII characters 32-126.
uint8_t ScanCode(char c) {
  static const char* const kRows[] = {
      // scan code 0x02 on: the digit row, then the letter rows with their punctuation
      "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* const kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                         "|ZXCVBNM<>?"};
  static const uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int row = 0; row < 4; ++row) {
    for (const char* keys : {kRows[row], kShifted[row]}) {
      const char* at = std::strchr(keys, c);
      if (at != nullptr && c != '\0') return static_cast<uint8_t>(kFirst[row] + (at - keys));
    }
  }
  return 0;
}

uint16_t NamedKey(const std::string& name) {
  struct Named {
    const char* name;
    uint16_t key;
  };
  static const Named kNames[] = {
      {"enter", 0x1C0D}, {"esc", 0x011B},  {"tab", 0x0F09},  {"backspace", 0x0E08},
      {"space", 0x3920}, {"up", 0x4800},   {"down", 0x5000}, {"left", 0x4B00},
      {"right", 0x4D00}, {"home", 0x4700}, {"end", 0x4F00},  {"pgup", 0x4900},
      {"pgdn", 0x5100},  {"ins", 0x5200},  {"del", 0x5300},
  };
  for (const Named& named : kNames) {
    if (strcasecmp(name.c_str(), named.name) == 0) return named.key;
  }
  const auto allDigits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  if ((name[0] == 'f' || name[0] == 'F') && allDigits(name.substr(1)) && name.size() <= 3) {
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 10) return static_cast<uint16_t>((0x3A + number) << 8);
  }
  if (name.size() == 6 && strncasecmp(name.c_str(), "ctrl-", 5) == 0 &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
    return static_cast<uint16_t>(ScanCode(letter) << 8 | (letter - 'a' + 1));
  }
  // Not a key: KEYFEED makes a Ctrl-Break at the n-th file creation from here on.
  if (name.rfind("BreakAtCreate:", 0) == 0) {
    const std::string count = name.substr(14);
    if (!count.empty() && count.size() <= 3 &&
        count.find_first_not_of("0123456789") == std::string::npos) {
      const int n = std::stoi(count);
      if (n >= 1 && n <= 255) return static_cast<uint16_t>(0xFF00 | n);
    }
  }
  if (name.size() == 6 && (name.compare(0, 2, "0x") == 0 || name.compare(0, 2, "0X") == 0) &&
      name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
    return static_cast<uint16_t>(std::stoul(name.substr(2), nullptr, 16));
  }
  throw std::invalid_argument("unknown key {" + name + "}");
}

}  // namespace

std::vector<uint16_t> ParseKeys(const std::string& description) {
  std::vector<uint16_t> keys;
  for (size_t at = 0; at < description.size(); ++at) {
    const char c = description[at];
    if (c == '{' && at + 1 < description.size() && description[at + 1] == '{') {
      keys.push_back(static_cast<uint16_t>(ScanCode('{') << 8 | '{'));
      ++at;
    } else if (c == '{') {
      const size_t end = description.find('}', at);
      if (end == std::string::npos || end == at + 1) {
        throw std::invalid_argument("unfinished key name in \"" + description + "\"");
      }
      keys.push_back(NamedKey(description.substr(at + 1, end - at - 1)));
      at = end;
    } else if (c >= 32 && c <= 126) {
      keys.push_back(static_cast<uint16_t>(ScanCode(c) << 8 | static_cast<uint8_t>(c)));
    } else {
      throw std::invalid_argument("not a printable ASCII character in \"" + description + "\"");
    }
  }
  return keys;
}

namespace {

// The unshifted key of each printable character, US layout, and the sendkey names of the keys
// that are not letters or digits.
struct KeyName {
  char plain, shifted;
  const char* name;
};
const KeyName kKeyNames[] = {
    {'-', '_', "minus"},
    {'=', '+', "equal"},
    {'[', '{', "bracket_left"},
    {']', '}', "bracket_right"},
    {';', ':', "semicolon"},
    {'\'', '"', "apostrophe"},
    {'`', '~', "grave_accent"},
    {'\\', '|', "backslash"},
    {',', '<', "comma"},
    {'.', '>', "dot"},
    {'/', '?', "slash"},
    {'1', '!', "1"},
    {'2', '@', "2"},
    {'3', '#', "3"},
    {'4', '$', "4"},
    {'5', '%', "5"},
    {'6', '^', "6"},
    {'7', '&', "7"},
    {'8', '*', "8"},
    {'9', '(', "9"},
    {'0', ')', "0"},
};

std::string CharacterKey(char c) {
  if (c == ' ') return "spc";
  if (c >= 'a' && c <= 'z') return std::string(1, c);
  if (c >= 'A' && c <= 'Z') return "shift-" + std::string(1, static_cast<char>(c - 'A' + 'a'));
  for (const KeyName& key : kKeyNames) {
    if (c == key.plain) return key.name;
    if (c == key.shifted) return std::string("shift-") + key.name;
  }
  throw std::invalid_argument(std::string("no key types \"") + c + "\"");
}

std::string NamedQemuKey(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, const char*> kNamed[] = {
      {"enter", "ret"},
      {"esc", "esc"},
      {"tab", "tab"},
      {"backspace", "backspace"},
      {"space", "spc"},
      {"up", "up"},
      {"down", "down"},
      {"left", "left"},
      {"right", "right"},
      {"home", "home"},
      {"end", "end"},
      {"pgup", "pgup"},
      {"pgdn", "pgdn"},
      {"ins", "insert"},
      {"del", "delete"},
      {"pause", "pause"},
      {"ctrl-break", "ctrl-pause"},
  };
  for (const auto& [from, to] : kNamed)
    if (lower == from) return to;
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    const std::vector<uint16_t> key = ParseKeys("{" + name + "}");  // F1-F10, or it throws
    return "f" + std::to_string((key[0] >> 8) - 0x3A);
  }
  if (lower.size() == 6 && lower.rfind("ctrl-", 0) == 0 && lower[5] >= 'a' && lower[5] <= 'z')
    return lower;
  ParseKeys("{" + name + "}");  // throws for names it does not know
  throw std::invalid_argument("{" + name + "} cannot be typed on the keyboard");
}

}  // namespace

std::vector<std::string> QemuKeys(const std::string& description) {
  std::vector<std::string> keys;
  for (size_t at = 0; at < description.size(); ++at) {
    const char c = description[at];
    if (c == '{' && at + 1 < description.size() && description[at + 1] == '{') {
      keys.push_back(CharacterKey('{'));
      ++at;
    } else if (c == '{') {
      const size_t end = description.find('}', at);
      if (end == std::string::npos || end == at + 1)
        throw std::invalid_argument("unfinished key name in \"" + description + "\"");
      keys.push_back(NamedQemuKey(description.substr(at + 1, end - at - 1)));
      at = end;
    } else {
      keys.push_back(CharacterKey(c));
    }
  }
  return keys;
}
