#include "platform/host/terminal/pc_keys.h"

#include <strings.h>

#include <cctype>

namespace {

// The scan code of each character below 128 that a key types, made from the table: Ctrl with a
// letter's key for 1 to 26, unless a key of its own types it (Backspace, Tab, Enter), and
// Ctrl-Enter for 10.
constexpr std::array<uint8_t, 128> ScanOfCharacter() {
  std::array<uint8_t, 128> scans = {};
  for (const PcKey& key : kPcKeys)
    if (key.plain >= 'a' && key.plain <= 'z') scans[key.plain - 'a' + 1] = key.scan;
  for (const PcKey& key : kPcKeys) {
    if (key.plain != 0) scans[static_cast<uint8_t>(key.plain)] = key.scan;
    if (key.shifted != 0) scans[static_cast<uint8_t>(key.shifted)] = key.scan;
  }
  scans['\n'] = kScanEnter;
  return scans;
}
constexpr std::array<uint8_t, 128> kScanOfCharacter = ScanOfCharacter();

// A key's own word: the character it types, or none for an extended key.
uint16_t WordOf(const PcKey& key) {
  return static_cast<uint16_t>(key.scan << 8 | static_cast<uint8_t>(key.plain));
}

bool SameName(const std::string& name, const char* spelled, bool anyCase) {
  return anyCase ? strcasecmp(name.c_str(), spelled) == 0 : name == spelled;
}

// "F" and one or two digits: *number is theirs.
bool FunctionKeyName(const std::string& name, bool anyCase, int* number) {
  if (name.size() < 2 || name.size() > 3) return false;
  if (name[0] != 'F' && !(anyCase && name[0] == 'f')) return false;
  if (name.find_first_not_of("0123456789", 1) != std::string::npos) return false;
  *number = std::stoi(name.substr(1));
  return true;
}

// "Ctrl-" and a letter (capital, unless in any case): *letter is that letter in lower case.
bool CtrlName(const std::string& name, bool anyCase, char* letter) {
  if (name.size() != 6 || !SameName(name.substr(0, 5), "Ctrl-", anyCase)) return false;
  const char c = name[5];
  if (!(c >= 'A' && c <= 'Z') && !(anyCase && c >= 'a' && c <= 'z')) return false;
  *letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return true;
}

}  // namespace

uint16_t PcCharacterKey(uint8_t character) noexcept {
  const uint8_t scan = character < 128 ? kScanOfCharacter[character] : 0;
  return static_cast<uint16_t>(scan << 8 | character);
}

const PcKey* PcKeyOfScan(uint8_t scan) noexcept {
  for (const PcKey& key : kPcKeys)
    if (key.scan == scan) return &key;
  return nullptr;
}

bool PcKeyOfName(const std::string& name, bool anyCase, uint16_t* word) {
  int number = 0;
  if (FunctionKeyName(name, anyCase, &number)) {
    if (number < 1 || number > 10) return false;
    *word = PcExtendedKey(static_cast<uint8_t>(kScanF1 + number - 1));
    return true;
  }
  char letter = 0;
  if (CtrlName(name, anyCase, &letter)) {
    *word = PcCharacterKey(static_cast<uint8_t>(letter - 'a' + 1));
    return true;
  }
  for (const PcKey& key : kPcKeys) {
    if (key.name != nullptr && SameName(name, key.name, anyCase)) {
      *word = WordOf(key);
      return true;
    }
  }
  return false;
}

const PcKey* PcKeyTyping(uint16_t word, PcModifier* modifier) noexcept {
  const PcKey* key = PcKeyOfScan(static_cast<uint8_t>(word >> 8));
  const char c = static_cast<char>(word & 0xFF);
  *modifier = PcModifier::kNone;
  if (key == nullptr) return nullptr;
  if (c == key->plain) return key;
  if (c == 0) return nullptr;  // no Alt here
  if (c == key->shifted) {
    *modifier = PcModifier::kShift;
    return key;
  }
  if (c >= 1 && c <= 26 && key->plain == 'a' + c - 1) {
    *modifier = PcModifier::kCtrl;
    return key;
  }
  return nullptr;
}

std::string QemuKeyName(const PcKey& key) {
  return key.qemu != nullptr ? key.qemu : std::string(1, key.plain);
}

int GlfwKeyCode(const PcKey& key) {
  return key.glfw != 0 ? key.glfw : std::toupper(static_cast<unsigned char>(key.plain));
}
