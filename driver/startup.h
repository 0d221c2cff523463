// Start-up and validation of the release, up to the first screen. Ends the program with one
// console line and exit code 200 on every refusal.
#pragma once

constexpr int kRefusalExitCode = 200;

void StartUp() noexcept;
// Sets MonoDisplay from the BIOS equipment word and selects the video memory segment.
void DetectDisplay() noexcept;
