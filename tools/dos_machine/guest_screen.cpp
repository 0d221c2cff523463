/*
 * Takes the guest's text screen in two memory saves: the BIOS data area first, because its mode,
 * page and start offset decide where in video memory the second save begins. Each save passes
 * through a file in the work folder, and one of the wrong length ends the read before the
 * GuestScreen is touched. The queries then work on the filled rows alone.
 */
#include "dos_machine/guest_screen.h"

#include "dos_machine/machine_files.h"
#include "dos_machine/qmp_client.h"

std::string GuestScreen::TrimmedRow(int row) const {
  std::string text = rows[row];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool GuestScreen::Shows(const std::string& cp437) const {
  if (cp437.empty()) return false;
  for (const std::string& row : rows)
    if (row.find(cp437) != std::string::npos) return true;
  return false;
}

bool ReadGuestScreen(QmpClient& qmp, const std::string& work, GuestScreen* screen) {
  const std::string bdaFile = work + "/bda.bin", screenFile = work + "/screen.bin";
  if (!qmp.SaveMemory(0x400, 256, bdaFile)) return false;
  const std::string bda = ReadWholeFile(bdaFile);
  if (bda.size() != 256) return false;
  const auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(bda[at])); };
  const unsigned mode = byte(0x49), page = byte(0x62) & 7, start = byte(0x4E) | byte(0x4F) << 8;
  // Start bytes 00h and 10h make 0x1000, so outside mode 7 the cells are read from 0xB9000.
  const unsigned base = (mode == 7 ? 0xB0000 : 0xB8000) + start;
  if (!qmp.SaveMemory(base, 4000, screenFile)) return false;
  const std::string cells = ReadWholeFile(screenFile);
  if (cells.size() != 4000) return false;
  for (int row = 0; row < 25; ++row) {
    screen->rows[row].resize(80);
    for (int column = 0; column < 80; ++column) {
      const size_t cell = static_cast<size_t>(row * 80 + column) * 2;
      screen->rows[row][column] = cells[cell];
      screen->attrs[row][column] = static_cast<uint8_t>(cells[cell + 1]);
    }
  }
  // Each page has a column byte, then a row byte: page 1 uses 0x52 and 0x53.
  screen->cursorRow = static_cast<int>(byte(0x51 + 2 * page));
  screen->cursorColumn = static_cast<int>(byte(0x50 + 2 * page));
  return true;
}
