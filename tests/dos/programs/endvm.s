# ENDVM.COM: ends a FreeDOS session under QEMU (tools/dos_machine). It has DOS write
# its buffers to disk (int 21h function 0Dh), leaves "ENDVM" in the BIOS's intra-application
# area (0000:04F0h), so that the harness can tell this end from a crash that reset the machine,
# and resets the machine through the keyboard controller. QEMU runs with
# -action reboot=shutdown,shutdown=pause: the reset stops the emulation with the last screen
# still in video memory and everything written on the disk images.

.include "com.inc"

_start:
  mov ah, 0x0D
  int 0x21
  cld
  xor ax, ax
  mov es, ax
  mov di, 0x4F0
  mov si, offset marker
  mov cx, 5
  rep movsb
  cli
  mov al, 0xFE                  # pulse the reset line
  out 0x64, al
1:
  hlt
  jmp 1b

marker: .ascii "ENDVM"
