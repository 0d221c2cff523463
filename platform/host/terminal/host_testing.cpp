/*
 * Passes a harness's questions and resets straight on to the code that keeps the cells, the BIOS,
 * the keyboard buffer and the screen records; nothing is stored here, so an answer holds for the
 * moment of the call.
 */
#include "platform/host/terminal/host_testing.h"

#include "platform/host/terminal/screen_dump.h"
#include "platform/host/terminal/terminal.h"

void HostResetScreen() noexcept {
  VideoClearCells();
  BiosReset();
  KeyboardReset();
  ScreenRecordsReset();
}

std::vector<uint16_t> HostStuffedKeys() {
  std::vector<uint16_t> keys;
  // Read by index, not taken: asking again gives the same keys.
  for (int i = 0; i < KeyboardBufferCount(); ++i) keys.push_back(KeyboardBufferKey(i));
  return keys;
}

std::string HostStuffedText() {
  std::string text;
  // An extended key adds a NUL character: F1 is the word 3B00h, whose low byte is 0.
  for (uint16_t key : HostStuffedKeys()) text += static_cast<char>(key & 0xFF);
  return text;
}

uint16_t HostCursorShape() noexcept {
  return BiosCursorState().shape;
}
int HostCursorRow() noexcept {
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

uint32_t HostCellAccessesOutside(uint16_t* firstOffset) noexcept {
  return VideoAccessesOutside(firstOffset);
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
