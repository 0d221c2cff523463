// The crt screen unit: windows, cursor positioning, fast writes, colours and the console driver,
// as portable code over the video cells, the BIOS and the keyboard. Coordinates count from 1, as
// in TPCRT, in its calls and in CrtState alike, column (x) before row (y) where both are given as
// x and y; the fast writes take row, column. The installer's own screen primitives
// (screen/screen_primitives.h) and the BIOS cursor count from 0.
#pragma once

#include <cstdint>

#include "platform/bios.h"
#include "screen/text.h"

struct CrtState {
  uint8_t textAttr = 7;  // attribute of clear screen, delete line and console output
  DisplayAdapter currentDisplay = kAdapterVga;
  uint8_t windowLeft = 1, windowTop = 1, windowRight = 80, windowBottom = 25;  // screen, 1-based
  uint8_t cursorX = 1, cursorY = 1;  // screen-absolute, 1-based
};
extern CrtState Crt;

// Unit start-up: the adapter class from the BIOS, the window the whole screen, the cursor where
// the BIOS has it (top-left on a fresh screen) and the text attribute the one under the cursor.
void CrtInit() noexcept;

// Blanks the current window in textAttr and puts the cursor in its top-left cell.
void CrtClearScreen() noexcept;
// Makes the rectangle the current window and homes the cursor; an empty or off-screen rectangle
// is ignored.
void CrtWindow(int x1, int y1, int x2, int y2) noexcept;
// A double-line top and bottom, single-line sides frame; the header, cut to the inner width, is
// centred on the top line. The interior and the window are untouched.
void CrtFramedWindow(int x1, int y1, int x2, int y2, uint8_t frameAttr, uint8_t headerAttr,
                     const Text& header) noexcept;
// Window-relative; a position outside the window leaves the cursor where it is.
void CrtGotoXY(int x, int y) noexcept;
// Screen-absolute.
void CrtGotoXYAbs(int x, int y) noexcept;
// Deletes the cursor's line within the window; the window's bottom line is blanked in textAttr.
void CrtDelLine() noexcept;
bool CrtKeyPressed() noexcept;
// Waits, without spinning, until CrtKeyPressed would be true.
void CrtWaitForKey() noexcept;
// Characters into consecutive cells from (row, column) with one attribute, control characters
// included; the cursor does not move.
void CrtFastWrite(const Text& text, int row, int column, uint8_t attr) noexcept;
// As CrtFastWrite, but characters 1-3 take no cell: the text begins in attrs[0]; character n
// switches to attrs[n], and its next occurrence switches back to attrs[0].
void CrtFlexWrite(const Text& text, int row, int column, const uint8_t attrs[4]) noexcept;
// Foreground colour into bits 0-3 of textAttr, bits 4-6 kept, bit 7 cleared; 16 or more sets
// colour mod 16 and blink.
void CrtTextColor(uint8_t colour) noexcept;
// The attribute unchanged in colour video modes, a monochrome attribute of like appearance in the
// monochrome and grey modes.
uint8_t CrtMapColor(uint8_t attr) noexcept;
// The border colour from bits 4-6 of the attribute on CGA, EGA and VGA in modes 0 to 3.
void CrtSetBorder(uint8_t attr) noexcept;
// Up to 16 characters into the BIOS keyboard buffer, scan code 0; a key that finds it full is
// dropped.
void CrtStuffKeyboard(const Text& keys) noexcept;

// The console driver for standard output: characters at the cursor in textAttr, carriage return,
// line feed (scrolling the window at its bottom), backspace and BEL (the bell).
void CrtWrite(const Text& text) noexcept;
void CrtWriteLn(const Text& text) noexcept;
void CrtWriteNumber(int32_t value) noexcept;
