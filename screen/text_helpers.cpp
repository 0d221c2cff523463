/*
 * Derives new texts for screen fields and file paths by working on copies or building from empty.
 * Lengths are handled as int, and Text's own cut at 255 bounds each result.
 */
#include "screen/text_helpers.h"

Text UpperCase(const Text& text) noexcept {
  Text result = text;
  for (int i = 0; i < result.length; ++i)
    if (result.chars[i] >= 'a' && result.chars[i] <= 'z') result.chars[i] -= 32;
  return result;
}

Text TrimRight(const Text& text) noexcept {
  Text result = text;
  int end = result.length;
  while (end > 0 && (result.chars[end - 1] == ' ' || result.chars[end - 1] == '_')) --end;
  result.Truncate(end);
  return result;
}

// A count of 0 or less gives empty text; above 255 it gives 255 copies.
Text Replicate(uint8_t c, int count) noexcept {
  Text result;
  for (int i = 0; i < count && i < Text::kCapacity; ++i) result.Push(c);
  return result;
}

Text PadOrCut(const Text& text, int width) noexcept {
  if (width <= 0) return Text();
  Text result = text;
  if (result.length < width) {
    result += Replicate(' ', width - result.length);
  } else {
    result.Truncate(width);
  }
  return result;
}

// With "AB" and three blanks, last is 2 and trailing 3, so lead is 2: two blanks, "AB", one blank.
// The length stays 5.
Text Centre(const Text& text) noexcept {
  if (text.length == 0 || text.chars[0] <= ' ') return text;
  int last = text.length;  // position (1-based) of the last character that is not a blank
  while (last > 0 && text.chars[last - 1] == ' ') --last;
  const int trailing = text.length - last;
  const int lead = (trailing + 1) / 2;
  Text result = Replicate(' ', lead);
  result += Text(text.chars, static_cast<size_t>(last));
  result += Replicate(' ', trailing - lead);
  return result;
}

// "C:\VELOMAR\VL.EXE" gives "C:\VELOMAR\"; "C:VL.EXE" has no backslash and gives empty text.
Text DirectoryPart(const Text& path) noexcept {
  int end = path.length;
  while (end > 0 && path.chars[end - 1] != '\\') --end;
  Text result = path;
  result.Truncate(end);
  return result;
}
