// Key scripts: the keys of a whole run typed in advance, in bursts. One burst per line; tokens
// separated by blanks: key names as the key table spells them (pc_keys.h: Esc, Enter, Tab,
// Backspace, F1-F10, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del; not Space, a blank is
// typed in quotes), Ctrl-A to Ctrl-Z, or a double-quoted text typed character by character (UTF-8,
// with the escapes \" \\ and \xNN for a code page 437 byte). Empty lines and lines starting with #
// are skipped. A burst goes into the BIOS buffer when the program waits for a key with the buffer
// empty; what does not fit in the 15 keys comes at the next such wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using KeyBurst = std::vector<uint16_t>;

// Parses a whole script; false with a message naming the line when a token is not understood.
bool ParseKeyScript(const std::string& script, std::vector<KeyBurst>& bursts, std::string& error);
