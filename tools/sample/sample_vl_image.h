// VL.EXE of every sample product (tools/sample/dos/vl.s), assembled and embedded into
// velomar-sample when it is built: an MS-DOS program of the length of release 2208's VL.EXE,
// which the build checks.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kSampleVlImage[];
extern const size_t kSampleVlImageLength;
