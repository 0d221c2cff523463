// terminal_probe [--end CODE] [--hide-cursor] [--show-key CODE] [--child-key CODE] [--exit CODE]
//
// Draws a fixed screen (a framed window, single-line box glyphs, the gauge marks, every colour,
// code page 437 letters), then reads keys and shows each one's key code on row 20 ("LAST KEY")
// and the codes so far on row 21 ("KEYS"). The key with the code given by --end (13, Enter, by
// default) ends it: "PROBE END" is written at the console cursor on row 23 and the program ends
// with the --exit code. --show-key names a key that shows the cursor, hidden by --hide-cursor,
// at the console cursor (row 22, column 0). --child-key names a key that runs a child program
// writing to the terminal between HostSuspendTerminal and HostResumeTerminal. The key code is the
// character, or 128 + the scan code for an extended key.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bios.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "platform/host/terminal/front_end_choice.h"
#include "platform/host/terminal/host_terminal.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace {

void Put(const char* text, int row, int column, uint8_t attr) {
  CrtFastWrite(Text(text), row + 1, column + 1, attr);
}

void PutBytes(const std::string& bytes, int row, int column, uint8_t attr) {
  CrtFastWrite(Text(bytes.data(), bytes.size()), row + 1, column + 1, attr);
}

void SetCell(int row, int column, uint8_t character, uint8_t attr) {
  const auto offset = static_cast<uint16_t>((row * 80 + column) * 2);
  VideoWrite(offset, character);
  VideoWrite(offset + 1, attr);
}

void DrawScreen() {
  Crt.textAttr = 0x07;
  CrtClearScreen();
  Put("VELOMAR TERMINAL PROBE", 0, 0, 0x1F);
  CrtFramedWindow(3, 3, 40, 9, 0x0B, 0x0E, Text("FRAME"));
  // Single-line box: ┌──┐ │  │ └──┘
  PutBytes("\xDA\xC4\xC4\xC4\xC4\xBF", 4, 5, 0x03);
  PutBytes("\xB3    \xB3", 5, 5, 0x03);
  PutBytes("\xC0\xC4\xC4\xC4\xC4\xD9", 6, 5, 0x03);
  // Gauge marks: ■ then ∙, the first three cells filled as the gauge fills them.
  PutBytes("\xFE\xF9\xF9\xF9\xF9\xF9\xF9\xFE", 10, 2, 0x0E);
  for (int i = 0; i < 3; ++i) SetCell(10, 2 + i, i == 0 ? 0xFE : 0xF9, 0x70);
  // Every foreground on black (A to P), every background under light grey (0 to 7).
  for (int colour = 0; colour < 16; ++colour)
    SetCell(12, 2 + colour, static_cast<uint8_t>('A' + colour), static_cast<uint8_t>(colour));
  for (int colour = 0; colour < 8; ++colour)
    SetCell(13, 2 + colour, static_cast<uint8_t>('0' + colour),
            static_cast<uint8_t>(colour << 4 | 7));
  Put("BLINK", 13, 20, 0x8F);
  // é ß ½ ☺ ♪ ⌂
  PutBytes("\x82 \xE1 \xAB \x01 \x0D \x7F", 14, 2, 0x07);
  Put("LAST KEY:", 20, 0, 0x07);
  Put("KEYS:", 21, 0, 0x07);
}

uint8_t ReadCode() {
  const uint8_t c = ConsoleReadKey();
  if (c != 0) return c;
  const uint8_t scan = ConsoleReadKey();
  return scan < 128 ? static_cast<uint8_t>(128 + scan) : 0;
}

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The installer's own choice: VELOMAR_KEYS, or the terminal.
  HostChooseFrontEnd();
  const int endKey = Option(argc, argv, "--end", 13);
  const int childKey = Option(argc, argv, "--child-key", -1);
  const int showKey = Option(argc, argv, "--show-key", -1);
  const int exitCode = Option(argc, argv, "--exit", 0);
  const bool monochrome = (BiosEquipmentWord() & 0x30) == 0x30;
  VideoSelectSegment(monochrome);
  CrtInit();
  DrawScreen();
  BiosSetCursorShape(Flag(argc, argv, "--hide-cursor") ? (monochrome ? 0x1414 : 0x0900)
                                                       : (monochrome ? 0x0B0D : 0x0607));
  CrtGotoXYAbs(1, 23);
  std::string keys;
  for (;;) {
    const uint8_t code = ReadCode();
    const std::string number = std::to_string(code);
    Put("   ", 20, 10, 0x07);
    Put(number.c_str(), 20, 10, 0x0E);
    keys += (keys.empty() ? "" : " ") + number;
    if (keys.size() > 70) keys.erase(0, keys.size() - 70);
    Put(keys.c_str(), 21, 6, 0x07);
    if (code == endKey) break;
    if (code == showKey) BiosSetCursorShape(monochrome ? 0x0B0D : 0x0607);
    if (code == childKey) {
      HostSuspendTerminal();
      [[maybe_unused]] const int status =
          std::system("printf '\\033[2J\\033[HCHILD WROTE THIS\\n\\033[31mRED\\033[0m\\n'");
      HostResumeTerminal();
    }
  }
  CrtGotoXYAbs(1, 23);
  CrtWriteLn("PROBE END");
  DosExit(static_cast<uint8_t>(exitCode));
}
