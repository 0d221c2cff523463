# CPUTYPE.COM: ends with the processor class as its exit code: 0 for an 8086 or 8088 (FLAGS
# bits 12-15 always set), 2 for an 80286 (always clear in real mode), 3 for an 80386 or later
# (they can be changed), so that a batch can tell which processor the emulator gives.

.include "com.inc"

_start:
  pushf
  pop ax
  and ax, 0x0FFF                # try to clear bits 12-15
  push ax
  popf
  pushf
  pop ax
  and ax, 0xF000
  cmp ax, 0xF000
  mov al, 0
  je done
  pushf
  pop ax
  or ax, 0xF000                 # try to set them
  push ax
  popf
  pushf
  pop ax
  test ax, 0xF000
  mov al, 2
  jz done
  mov al, 3
done:
  mov ah, 0x4C
  int 0x21
