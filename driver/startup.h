// Start-up and validation of the release, up to the first screen. Ends the program with one
// console line and exit code 200 on every refusal.
#pragma once

constexpr int kRefusalExitCode = 200;

void StartUp() noexcept;
// "Insufficient memory" and a line end, then exit code 200: MS-DOS had no block for the
// HeaderBlock or the transfer buffer.
[[noreturn]] void RefuseForMemory() noexcept;
// Sets MonoDisplay from the BIOS equipment word and selects the video memory segment.
void DetectDisplay() noexcept;
