// What the host records about the installer's own process: the command tail and the program's
// own path (set once by HostStart), and, for harnesses, a hook that takes over the exit.
#pragma once

#include <cstdint>

// The command tail (the words of argv[1..], each after one blank, at most 127 characters) and the
// program's own DOS path (at most 127 characters).
void HostSetCommandTail(int argc, char** argv) noexcept;
void HostSetProgramPath(const char* dosPath) noexcept;
// Forgets both. Tests call it between cases.
void HostResetProcess() noexcept;

// Takes over DosExit: after the terminal is restored the hook gets the exit code instead of the
// process ending. A hook that returns lets the process end as usual; one that jumps back into
// its harness (longjmp) keeps the process going for the next run. nullptr restores the exit.
void HostSetExitHook(void (*hook)(uint8_t code)) noexcept;
