// Screen records: the cells, cursor and display kind at one moment, as text. A record is the
// line "screen <n> <wait|exit> cursor <row> <col> shape <hex4> exit <code or -> colour <0|1>",
// 25 lines of the characters (UTF-8, code page 437 glyphs as on the terminal) and 25 lines of
// 160 hexadecimal digits (the attribute bytes).
#pragma once

#include <string>

// The record of the current screen; exitCode < 0 writes "-".
std::string ScreenRecord(int number, const char* reason, int exitCode);
// Appends the record to the file VELOMAR_SCREENS names, and to the in-process capture when a
// test has asked for one. Does nothing when neither wants it.
void ScreenRecordTake(const char* reason, int exitCode) noexcept;
// The in-process capture (host_testing.h).
void ScreenCaptureStart();
std::string ScreenCaptureTake();
void ScreenRecordsReset() noexcept;
