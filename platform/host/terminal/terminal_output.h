// The cells as the bytes a terminal is sent, from the terminfo strings of its type: only the
// cells that changed since the last frame, each attribute change and cursor move only where
// needed, a whole frame in one write. In a UTF-8 locale the glyphs go as UTF-8; otherwise the
// frames use the terminal's own line-drawing set (terminfo acsc) and every other glyph a plain
// ASCII stand-in, so that no byte outside ASCII is sent.
#pragma once

#include <cstdint>
#include <string>

// Pre: the terminal's type is set up (ncurses' current terminal). colours: the display's count
// (fewer than 8 shows attributes the monochrome way).
void OutputStart(bool monochrome, int colours, bool utf8) noexcept;
// What the terminal shows is not known (start, resize, after a child program or text of
// ncurses' own): the next frame clears it and sends every cell.
void OutputForget() noexcept;
// Appends what brings a terminal of height x width from the last frame to the 80x25 cells
// (character and attribute bytes), with the cursor at (row, column) and its visibility (0 off, 1
// normal, 2 very visible).
void OutputFrame(const uint8_t* cells, int row, int column, int visibility, int height, int width,
                 std::string& out);
