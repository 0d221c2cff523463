// What the MS-DOS build does below C++: software interrupts with a register record, and bytes of
// memory in other segments (the program segment prefix's environment, video memory, the BIOS
// data area), and the interrupt handlers the installer installs. The program's own code, data
// and stack share one segment (CS = DS = ES = SS, the segment of the program segment prefix); GS
// holds the HeaderBlock's segment and FS the transfer buffer's while they are allocated.
// real_mode.S realises these, and real_mode.cpp the interrupt of a few registers.
#pragma once

#include <cstdint>

// The registers an interrupt takes and gives. DS and ES hold the caller's segment unless a call
// points elsewhere; flags are those the interrupt returned.
struct InterruptRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

// The C++ code passes its first three arguments in registers (-mregparm=3, which saves a push and
// a stack access at every call); the assembly routines take theirs from the stack.
#define VELOMAR_STACK_ARGUMENTS __attribute__((regparm(0)))

extern "C" {
// Issues interrupt number with the registers in regs and stores what it returned there. The
// program's segment registers, stack and call-saved registers are restored afterwards, whatever
// the interrupt (or a program that EXEC ran) did to them.
VELOMAR_STACK_ARGUMENTS void CallInterrupt(uint8_t number, InterruptRegs* regs) noexcept;
VELOMAR_STACK_ARGUMENTS uint8_t FarPeekByte(uint16_t segment, uint16_t offset) noexcept;
VELOMAR_STACK_ARGUMENTS uint16_t FarPeekWord(uint16_t segment, uint16_t offset) noexcept;
VELOMAR_STACK_ARGUMENTS void FarPokeByte(uint16_t segment, uint16_t offset, uint8_t value) noexcept;
// Waits for the next hardware interrupt (a timer tick at the latest), so waiting does not spin.
void WaitForInterrupt() noexcept;
// The program's segment, and the memory in paragraphs that the program and each far block take,
// set before any C++ code runs.
extern uint16_t ProgramSegment;     // the program segment prefix's, also CS = DS = SS
extern uint16_t ProgramParagraphs;  // from the prefix to the stack's end
extern uint16_t HeaderBlockParagraphs;
extern uint16_t TransferBufferParagraphs;
// Interrupt handlers, entered by an interrupt only: Ctrl-Break and Ctrl-C do nothing, and a
// critical error is answered Fail (or Ignore where MS-DOS allows no Fail), and noted.
void IgnoreBreak() noexcept;
void FailCriticalError() noexcept;
// Takes the 0000h words (Ctrl-Break) and the keys whose character is 03h (Ctrl-C) out of the BIOS
// keyboard ring, the other keys closing up in their order, and clears the BIOS break flag. The
// keyboard interrupt is held off meanwhile, so that a key typed then is neither lost nor doubled.
void DropBreakKeysFromRing() noexcept;
// The DOS error code of the last critical error that FailCriticalError answered, 0 for none; the
// service calls clear it before each call.
extern volatile uint8_t CriticalErrorCode;
}

// Issues interrupt number with AX, BX, CX and DX as given, DS and ES the program's segment and
// the rest 0: the registers that it returned.
InterruptRegs Interrupt(uint8_t number, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                        uint16_t dx = 0) noexcept;

// The segment registers that hold the two large blocks.
inline uint16_t HeaderBlockSegment() noexcept {
  uint16_t segment;
  asm("mov %%gs, %0" : "=r"(segment));
  return segment;
}
inline uint16_t TransferBufferSegment() noexcept {
  uint16_t segment;
  asm("mov %%fs, %0" : "=r"(segment));
  return segment;
}
