/*
 * Turns a key description into strokes with one parser, then into one of three outputs. ParseKeys
 * makes 16-bit words, the special strokes among them; QemuKeys and GlfwChords both go through
 * KeyEvents, which looks up the physical key and the one held with it. The two paths accept
 * different strokes: a pause has no word, and a raw word has no key. Bad input throws
 * std::invalid_argument, so no partial result reaches the caller.
 */
#include "support/dos_keys.h"

#include <strings.h>

#include <cstdio>
#include <stdexcept>

#include "platform/host/terminal/pc_keys.h"

namespace {

using Kind = DosKeyStroke::Kind;

// Empty text is refused too, so std::stoi and std::stoul below get at least one digit.
bool AllOf(const std::string& text, const char* digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string::npos;
}

// The stroke of a name in braces; throws when it is none.
DosKeyStroke NamedStroke(const std::string& name) {
  uint16_t word = 0;
  // The key table comes first, so a name found there wins over the special forms below.
  if (PcKeyOfName(name, /*anyCase=*/true, &word)) return {Kind::kKey, word};
  if (strcasecmp(name.c_str(), kPcPause.name) == 0) return {Kind::kPause, 0};
  if (strcasecmp(name.c_str(), "Ctrl-Break") == 0) return {Kind::kCtrlBreak, 0};
  // Not a key: KEYFEED makes a Ctrl-Break at the n-th file creation from here on.
  if (name.rfind("BreakAtCreate:", 0) == 0) {
    const std::string count = name.substr(14);
    // Three digits at most keep std::stoi in range. 0 and 256 to 999 pass this test but not the
    // next one, and end at the throw below.
    if (count.size() <= 3 && AllOf(count, "0123456789")) {
      const int n = std::stoi(count);
      if (n >= 1 && n <= 255) return {Kind::kBreakAtCreate, static_cast<uint16_t>(n)};
    }
  }
  // Nor these: KEYFEED notes the BIOS cursor when the program asks for the key after it (FD00),
  // and ANDs the allowed-actions byte of the next critical error with hh (FEhh).
  if (strcasecmp(name.c_str(), "NoteCursor") == 0) return {Kind::kWord, 0xFD00};
  // The prefix is 18 characters long, so a length of 20 leaves exactly two hex digits:
  // {CriticalErrorMask:F7} gives FEF7.
  if (name.size() == 20 && strncasecmp(name.c_str(), "CriticalErrorMask:", 18) == 0 &&
      AllOf(name.substr(18), "0123456789abcdefABCDEF"))
    return {Kind::kWord, static_cast<uint16_t>(0xFE00 | std::stoul(name.substr(18), nullptr, 16))};
  // Six characters are the 0x and exactly four hex digits, so the value always fits in 16 bits.
  if (name.size() == 6 && (name.compare(0, 2, "0x") == 0 || name.compare(0, 2, "0X") == 0) &&
      AllOf(name.substr(2), "0123456789abcdefABCDEF"))
    return {Kind::kWord, static_cast<uint16_t>(std::stoul(name.substr(2), nullptr, 16))};
  throw std::invalid_argument("unknown key {" + name + "}");
}

// A key typed as a key event: the key, and the one held with it (Shift, Ctrl) or none.
struct KeyEvent {
  const PcKey* held;
  const PcKey* key;
};

// The key events of the description; throws for a stroke that no key types.
std::vector<KeyEvent> KeyEvents(const std::string& description) {
  std::vector<KeyEvent> events;
  for (const DosKeyStroke& stroke : ParseKeyNotation(description)) {
    if (stroke.kind == Kind::kPause || stroke.kind == Kind::kCtrlBreak) {
      // Both strokes are the Pause key; Ctrl-Break differs only in the Ctrl held with it.
      events.push_back({stroke.kind == Kind::kCtrlBreak ? &kPcCtrl : nullptr, &kPcPause});
      continue;
    }
    PcModifier modifier = PcModifier::kNone;
    // Only kKey strokes are looked up. A word given as {0xHHHH} is refused below even where a real
    // key has the same word.
    const PcKey* key = stroke.kind == Kind::kKey ? PcKeyTyping(stroke.word, &modifier) : nullptr;
    if (key == nullptr) {
      char name[32];
      std::snprintf(name, sizeof name,
                    stroke.kind == Kind::kBreakAtCreate ? "{BreakAtCreate:%u}" : "{0x%04X}",
                    static_cast<unsigned>(stroke.word));
      throw std::invalid_argument(std::string(name) + " cannot be typed on the keyboard");
    }
    const PcKey* held = modifier == PcModifier::kShift  ? &kPcShift
                        : modifier == PcModifier::kCtrl ? &kPcCtrl
                                                        : nullptr;
    events.push_back({held, key});
  }
  return events;
}

}  // namespace

std::vector<DosKeyStroke> ParseKeyNotation(const std::string& description) {
  std::vector<DosKeyStroke> strokes;
  for (size_t at = 0; at < description.size(); ++at) {
    const char c = description[at];
    // This test has to come before the one for a name: "{{Esc}" is a literal brace followed by the
    // characters E, s, c and }, not the Esc key.
    if (c == '{' && at + 1 < description.size() && description[at + 1] == '{') {
      strokes.push_back({Kind::kKey, PcCharacterKey('{')});
      ++at;
    } else if (c == '{') {
      const size_t end = description.find('}', at);
      // "{}" is refused here along with a brace that is never closed. For "a{F1}", at is 1 and end
      // is 4, so the name is the two characters from 2 on, and the loop goes on after the closing
      // brace.
      if (end == std::string::npos || end == at + 1)
        throw std::invalid_argument("unfinished key name in \"" + description + "\"");
      strokes.push_back(NamedStroke(description.substr(at + 1, end - at - 1)));
      at = end;
    } else if (c >= 32 && c <= 126) {
      // A closing brace outside a name also comes through here, as an ordinary character.
      strokes.push_back({Kind::kKey, PcCharacterKey(static_cast<uint8_t>(c))});
    } else {
      throw std::invalid_argument("not a printable ASCII character in \"" + description + "\"");
    }
  }
  return strokes;
}

std::vector<uint16_t> ParseKeys(const std::string& description) {
  std::vector<uint16_t> keys;
  for (const DosKeyStroke& stroke : ParseKeyNotation(description)) {
    switch (stroke.kind) {
      case Kind::kKey:
      case Kind::kWord:
        keys.push_back(stroke.word);
        break;
      case Kind::kBreakAtCreate:
        // The count is at most 255, so it fits below the FF marker: {BreakAtCreate:12} becomes
        // FF0C.
        keys.push_back(static_cast<uint16_t>(0xFF00 | stroke.word));
        break;
      case Kind::kPause:
      case Kind::kCtrlBreak:
        throw std::invalid_argument("{Pause} and {Ctrl-Break} are no key words: in \"" +
                                    description + "\"");
    }
  }
  return keys;
}

std::vector<std::string> QemuKeys(const std::string& description) {
  std::vector<std::string> keys;
  for (const KeyEvent& event : KeyEvents(description))
    keys.push_back((event.held != nullptr ? QemuKeyName(*event.held) + "-" : "") +
                   QemuKeyName(*event.key));
  return keys;
}

std::vector<std::vector<int>> GlfwChords(const std::string& description) {
  std::vector<std::vector<int>> chords;
  for (const KeyEvent& event : KeyEvents(description)) {
    chords.emplace_back();
    // The held key goes in first, so a chord has two codes with it and one without.
    if (event.held != nullptr) chords.back().push_back(GlfwKeyCode(*event.held));
    chords.back().push_back(GlfwKeyCode(*event.key));
  }
  return chords;
}
