/*
 * Gives tests in-process hold of the screen and keyboard by passing each call on to the terminal
 * front end, the BIOS state, the keyboard buffer or the screen records; nothing is stored here.
 */
#include "platform/host/terminal/host_testing.h"

#include "platform/host/terminal/screen_dump.h"
#include "platform/host/terminal/terminal.h"
#include "platform/host/terminal/terminal_curses.h"
#include "platform/video.h"

void HostResetScreen() noexcept {
  TerminalUseInProcess();
  TerminalResetInProcess();
  VideoClearCells();
  BiosReset();
  KeyboardReset();
  ScreenRecordsReset();
}

bool HostScriptKeys(const char* script, std::string* error) {
  TerminalUseInProcess();
  std::string reason;
  const bool parsed = TerminalSetScript(script, reason);
  // The text is copied whether or not the parse succeeded, so a reason left from an earlier call
  // does not survive a good script.
  if (error != nullptr) *error = reason;
  return parsed;
}

int HostBellCount() noexcept {
  return TerminalBellCount();
}

std::vector<uint16_t> HostStuffedKeys() {
  std::vector<uint16_t> keys;
  for (int i = 0; i < KeyboardBufferCount(); ++i) keys.push_back(KeyboardBufferKey(i));
  return keys;
}

std::string HostStuffedText() {
  std::string text;
  // Only the character byte is kept: 0x1E61 gives "a". A key whose low byte is 0 still adds a NUL,
  // so the text has one char per key.
  for (uint16_t key : HostStuffedKeys()) text += static_cast<char>(key & 0xFF);
  return text;
}

uint16_t HostCursorShape() noexcept {
  return BiosCursorState().shape;
}
int HostCursorRow() noexcept {
  // BiosSetCursorPosition drops a move to row 25 or column 80 and beyond whole, so after one this
  // still gives the earlier row.
  return BiosCursorState().row;
}
int HostCursorColumn() noexcept {
  return BiosCursorState().column;
}
uint8_t HostBorderColour() noexcept {
  return BiosBorderColour();
}
bool HostEndOfInput() noexcept {
  return KeyboardEndOfInput();
}

void HostSetMonochrome(bool monochrome) noexcept {
  TerminalSetMonochrome(monochrome);
}

void HostCaptureScreens() {
  ScreenCaptureStart();
}
std::string HostTakeScreenRecords() {
  return ScreenCaptureTake();
}
std::string HostScreenRecord() {
  return ScreenRecord(0, "now", -1);
}

void HostAttachTerminal(int fd, bool monochrome) {
  TerminalAttach(fd, monochrome);
}
void HostShowTerminal() noexcept {
  CursesShow();
}
void HostDetachTerminal() noexcept {
  TerminalDetach();
}
void HostSetTerminalRead(ssize_t (*readInput)(int fd, void* buffer, size_t count)) noexcept {
  CursesSetRead(readInput);
}
