// The one-line field editor: edits the screen cells of a field in place and reads them back.
#pragma once

#include <cstdint>

#include "screen/key_code.h"
#include "screen/screen_primitives.h"
#include "screen/text.h"

// Edits width cells of row from column until an ending key; text receives the width characters
// of the field, key the ending key. The field's cells end in MapAttr(attr), the cursor hidden.
// Pre: 1 <= width, column + width <= 80, row < 25.
void EditField(Text& text, uint8_t width, uint8_t row, uint8_t column, ScreenAttr attr,
               KeyCode& key) noexcept;
