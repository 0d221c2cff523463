// The title screen: a many-coloured pattern of "*INSTALLATION*", the press-any-key line and the
// framed banner over the middle of the screen.
#pragma once

#include <cstdint>

#include "screen/text.h"

constexpr int kPatternWords = 139;

// Draws the title screen and the banner, waits for a key and discards every waiting key. Leaves
// the text attribute at the map colour of 0Fh, the window the whole screen and the cursor hidden.
void ShowTitleScreen() noexcept;
// The first steps of the title screen: the screen cleared, the cursor hidden and the 139 words
// of the pattern written through the console driver, each in its own colour.
void DrawTitlePattern() noexcept;
// The framed banner over the middle of the screen.
void ShowBanner() noexcept;
// Banner row n, unscrambled. Pre: 1 <= n <= 7.
Text BannerRow(int n) noexcept;
// Every character XORed with the key; the length stays.
Text UnscrambleText(const Text& stored, uint8_t key) noexcept;
