// The far blocks of platform/far_blocks.h on the host: static arrays, always there.
#include "platform/far_blocks.h"

bool AllocateHeaderBlock() noexcept {
  return true;
}
void FreeHeaderBlock() noexcept {}
bool AllocateTransferBuffer() noexcept {
  return true;
}
void FreeTransferBuffer() noexcept {}
