// The sizes of the 20 product files of release 2208, in the order of the BuiltInFileTable. The
// installer never uses them (it takes every size from the trailer); build compares a product
// folder with them, and the tests make releases of these sizes (2,184,980 bytes in all).
#pragma once

#include <cstdint>

#include "payload/release_layout.h"

inline constexpr int32_t kRelease2208Sizes[kEntryCount] = {
    5744, 47584, 66240, 10706, 1003878, 51152, 242401, 16607, 118946, 10010,
    531,  124,   28551, 10856, 20908,   11458, 8899,   25479, 456690, 1792,
};
