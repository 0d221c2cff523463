// The program's own front end, chosen once from the environment as the program starts.
#pragma once

// A key script (KeyScriptFrontEnd) when VELOMAR_KEYS names one; otherwise the terminal on
// standard input and output (CursesFrontEnd), which refuses as it starts when either is not a
// terminal. Nothing is read or taken over here: that waits for the first use of the keyboard, and
// the display kind (NO_COLOR, the terminal's colours) for the first question about it. From then
// on the front end is the one in use, given back as the process ends.
void HostChooseFrontEnd() noexcept;
