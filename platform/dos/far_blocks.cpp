// The far blocks of platform/far_blocks.h on MS-DOS: blocks of memory that MS-DOS allocates,
// each reached through its segment register (GS the HeaderBlock, FS the transfer buffer).
#include "platform/far_blocks.h"

#include "platform/dos/real_mode.h"

namespace {

// Function 48h: the segment of a new block, or 0 when MS-DOS has none that large.
uint16_t AllocateParagraphs(uint16_t paragraphs) noexcept {
  const InterruptRegs r = Interrupt(0x21, 0x4800, paragraphs);
  return (r.flags & kCarryFlag) != 0 ? 0 : r.ax;
}

// Function 49h. Only blocks that AllocateParagraphs gave are freed, so it cannot fail.
void FreeParagraphs(uint16_t segment) noexcept {
  InterruptRegs r;
  r.ax = 0x4900;
  r.ds = ProgramSegment;
  r.es = segment;
  CallInterrupt(0x21, &r);
}

}  // namespace

bool AllocateHeaderBlock() noexcept {
  const uint16_t segment = AllocateParagraphs(HeaderBlockParagraphs);
  if (segment == 0) return false;
  asm volatile("mov %0, %%gs" : : "r"(segment));
  return true;
}

void FreeHeaderBlock() noexcept {
  FreeParagraphs(HeaderBlockSegment());
}

bool AllocateTransferBuffer() noexcept {
  const uint16_t segment = AllocateParagraphs(TransferBufferParagraphs);
  if (segment == 0) return false;
  asm volatile("mov %0, %%fs" : : "r"(segment));
  return true;
}

void FreeTransferBuffer() noexcept {
  FreeParagraphs(TransferBufferSegment());
}
