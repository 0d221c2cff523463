// What the fuzz targets share: a scratch DOS drive C: in a memory-backed folder, the installer's
// state put back before each input, DosExit caught (by the tests' RunToEnd,
// tests/support/program_exit.h) so that a refusal or a cancellation ends only the input and not
// the fuzzer, key streams made from bytes, and every access to the video cells checked against
// the screen (the host counts those past it, HostCellAccessesOutside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/program_exit.h"

namespace fuzz {

// Stops the fuzzer with a message: what the target checks did not hold.
[[noreturn]] void Fail(const char* what, const std::string& detail = std::string());
#define FUZZ_CHECK(condition, detail) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, (detail)))

// The host folder of the scratch drive, made on first use and removed at exit; Reset maps it as
// C: with C:\ current.
const std::string& Drive();
// A host path inside the drive ("INSTALL/VL2208SL.ZIP").
std::string DrivePath(const std::string& relative);
void WriteHostFile(const std::string& hostPath, const uint8_t* data, size_t size);
std::string ReadHostFile(const std::string& hostPath);

// Before each input: everything as at start-up (the tests' one reset, ResetInstallerForTest in
// tests/support/installer_reset.h), the scratch drive as C: with C:\ current, and the keys of
// script (key script format) queued for the test program's front end (support/test_front_end.h).
void Reset(const std::string& script = std::string());
// After each input that used the screen: stops the fuzzer when a video cell was read or written
// past the 80x25 screen since Reset, which on MS-DOS would touch memory that is not the screen.
void CheckCellAccesses();

// A key script from bytes: each byte below 32 names a key (Esc, Enter, the cursor and function
// keys, Ctrl keys, a new burst of typed-ahead keys), any other is that code page 437 character.
std::string KeyScript(const uint8_t* data, size_t size);
// The key codes that ReadKeyCode gives for the same bytes, in order (a new burst gives none).
std::vector<uint8_t> KeyCodesOf(const uint8_t* data, size_t size);

// The cell array as it stands: 4,000 bytes, character then attribute.
std::string Cells();
// The text of cells (row, column) to (row, column + count - 1).
std::string CellText(int row, int column, int count);

}  // namespace fuzz
