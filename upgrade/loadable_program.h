// Whether a program file is one that MS-DOS can load whole, before the upgrade runs it.
#pragma once

// True for an MZ program whose load image fits within the file, or for a .COM program (any other
// file, as MS-DOS loads it) of 1 to 65,280 bytes that does not begin with zeros. A power cut or a
// bad disk leaves a file of zeros or a cut-off program, which run would crash or hang the machine.
[[nodiscard]] bool IsLoadableProgram(const char* name) noexcept;
