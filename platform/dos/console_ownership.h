// The installer owns the console for its run: no Ctrl-Break or Ctrl-C, with BREAK ON or OFF,
// reaches MS-DOS, so none can end the installer, swallow the key after it or put "^C" on its
// screen, and a critical error comes back to the installer as an error code instead of DOS's
// "Abort, Retry, Ignore, Fail?" over its screen.
#pragma once

// Hooks interrupts 1Bh (Ctrl-Break), 23h (Ctrl-C) and 24h (critical error) and sets BREAK OFF,
// so that MS-DOS looks for Ctrl-C only at the console calls that the installer does not make.
void TakeConsole() noexcept;
// Puts back what TakeConsole changed, for a program that the installer runs and on every way
// out: MS-DOS itself restores 23h and 24h when a program ends, but neither 1Bh nor BREAK.
void GiveBackConsole() noexcept;
