/*
 * Tests, cuts and compares names by DOS rules, working on the string alone and keeping no state
 * between calls. The 8.3 test first runs the general name test, then measures stem and extension.
 * Device matching and case-blind comparison fold letters through the same ASCII-only upper-casing.
 */
#include "platform/host/files/dos_names.h"

#include <algorithm>
#include <cstring>

char HostUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool HostIsDosName(const std::string& name, bool wildcards) noexcept {
  const size_t dot = name.find('.');
  if (dot == 0 || name.empty()) return false;  // no stem (also ".", ".." and "...")
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  for (const char ch : name) {
    // Unsigned, so bytes from 0x80 up pass the control-character test; where char is signed they
    // would be negative and refused.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || std::strchr("\"+,/:;<=>[\\]|", c) != nullptr) return false;
    if ((c == '*' || c == '?') && !wildcards) return false;
  }
  return true;
}

bool HostIsShortName(const std::string& name) noexcept {
  if (!HostIsDosName(name)) return false;
  const size_t dot = name.find('.');
  const size_t stem = dot == std::string::npos ? name.size() : dot;
  // "A." has a dot but extension 0, so it fails here though HostIsDosName takes it.
  const size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  return stem <= 8 && (dot == std::string::npos || (extension >= 1 && extension <= 3));
}

std::string HostShortForm(const std::string& name) {
  const size_t dot = name.find('.');
  std::string cut = name.substr(0, dot < 8 ? dot : 8);
  if (dot != std::string::npos && dot + 1 < name.size()) cut += "." + name.substr(dot + 1, 3);
  return cut;
}

bool HostIsDeviceName(const std::string& name) noexcept {
  static const char* const kDevices[] = {"NUL",  "CON",  "AUX",  "PRN",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  const size_t stem = std::min(name.find('.'), name.size());
  for (const char* device : kDevices) {
    size_t i = 0;
    while (i < stem && device[i] != '\0' && HostUpper(name[i]) == device[i]) ++i;
    // Both must end together: "COM" and "COM10" do not match "COM1", "com1.txt" does.
    if (i == stem && device[i] == '\0') return true;
  }
  return false;
}

bool HostSameIgnoringCase(const std::string& a, const char* b) noexcept {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || HostUpper(a[i]) != HostUpper(b[i])) return false;
  }
  // A longer b, "ABC" against "AB", is refused here.
  return b[i] == '\0';
}
