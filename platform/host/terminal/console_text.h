// The console text of a run whose screens were never shown on a terminal: the characters of the
// cells as plain lines on standard output, so that a refusal reads on the shell's screen (or in a
// pipe) as it would under MS-DOS.
#pragma once

// Every row above the cursor's and the cursor's row up to the cursor, each without its trailing
// blanks, in UTF-8; standard output is flushed.
void WriteConsoleText() noexcept;
