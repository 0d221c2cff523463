// The host launcher's executable, embedded into velomar-release when it is built, so that a host
// release needs nothing but the tool itself. The build checks that every key position lies inside
// it and that it fits before the trailer.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t kLauncherImage[];
extern const size_t kLauncherImageLength;
