// The text screen of a machine under QEMU, read from guest memory through QMP: the page shown,
// in video memory (B000h in mode 7, B800h in the others), with the cursor of that page, from the
// BIOS data area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class QmpClient;

struct GuestScreen {
  std::array<std::string, 25> rows;  // 80 code page 437 bytes each
  std::array<std::array<uint8_t, 80>, 25> attrs = {};
  int cursorRow = 0, cursorColumn = 0;

  std::string TrimmedRow(int row) const;
  // True when a row holds the text (code page 437 bytes); never for an empty text.
  bool Shows(const std::string& cp437) const;
};

// Reads the screen; work is a folder for the memory QEMU saves. False when QEMU did not answer.
bool ReadGuestScreen(QmpClient& qmp, const std::string& work, GuestScreen* screen);
