// Writes the page's key table, dos_keys.js, from the PC key table
// (platform/host/terminal/pc_keys.h): the GLFW key codes that js-dos takes for the named keys, by
// their names in lower case, and the chord (key codes held together) that types each printable
// character, Shift with it where the US keyboard needs it. The build runs it; the page and its
// tests load what it writes.
//
//   velomar_page_keys OUT.js
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/host/terminal/pc_keys.h"

namespace {

std::string Lower(const char* name) {
  std::string lower;
  for (const char* c = name; *c != '\0'; ++c)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return lower;
}

// The character as a JavaScript string.
std::string Quoted(char c) {
  if (c == '"' || c == '\\') return std::string("\"\\") + c + "\"";
  return std::string("\"") + c + "\"";
}

std::string NamedKeys() {
  std::string text = "const kNamedKeys = {\n";
  for (const PcKey& key : kPcKeys)
    if (key.name != nullptr)
      text += "  \"" + Lower(key.name) + "\": " + std::to_string(GlfwKeyCode(key)) + ",\n";
  text += "  \"" + Lower(kPcPause.name) + "\": " + std::to_string(GlfwKeyCode(kPcPause)) + ",\n";
  return text + "};\n";
}

std::string CharacterChords() {
  std::string text = "const kCharacterChords = {\n";
  for (int c = 32; c <= 126; ++c) {
    PcModifier modifier = PcModifier::kNone;
    const PcKey* key = PcKeyTyping(PcCharacterKey(static_cast<uint8_t>(c)), &modifier);
    if (key == nullptr) continue;
    text += "  " + Quoted(static_cast<char>(c)) + ": [";
    if (modifier == PcModifier::kShift) text += std::to_string(GlfwKeyCode(kPcShift)) + ", ";
    text += std::to_string(GlfwKeyCode(*key)) + "],\n";
  }
  return text + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velomar_page_keys OUT.js\n");
    return 2;
  }
  const std::string script =
      "// The keys of the page, made by the build from the PC key table\n"
      "// (platform/host/terminal/pc_keys.h, web/page_keys.cpp): the GLFW key codes that js-dos "
      "takes.\n"
      "// Works in Node and, as plain source, inside the page.\n" +
      NamedKeys() + CharacterChords() +
      "\n// The chord that types the character c, or null when no key types it.\n"
      "function characterKeys(c) {\n"
      "  return Object.prototype.hasOwnProperty.call(kCharacterChords, c) ? kCharacterChords[c] "
      ": null;\n"
      "}\n\n"
      "if (typeof module !== \"undefined\") {\n"
      "  module.exports = { characterKeys, kNamedKeys };\n"
      "}\n";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fputs(script.c_str(), out) >= 0;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
