# MEMPROBE.COM: the probe of the MS-DOS memory benchmark, standing in for PKZIP (and for the
# old VL of an upgrade). MS-DOS gives a .COM program the largest free block of memory; the probe
# appends the size of its own block, in paragraphs of 16 bytes, after the first word of its
# command tail to C:\MEMORY.TXT ("OLD-CFG.ZIP 35012"), and ends with exit code 0.

.include "com.inc"

_start:
  cld
  mov di, offset line
  mov si, 0x81
  call get_word
  mov byte ptr [di], ' '
  inc di
  mov ax, cs                    # the block's size: the word at 3 of its arena header
  dec ax
  mov es, ax
  mov ax, es:[3]
  push ds
  pop es
  call put_dec
  call put_crlf

  mov ax, 0x3D01                # append to the log
  mov dx, offset log_name
  int 0x21
  jnc 1f
  mov dx, offset log_name
  call create_file
  jc 2f
  mov ax, bx
1:
  mov bx, ax
  mov ax, 0x4202
  xor cx, cx
  xor dx, dx
  int 0x21
  mov ah, 0x40
  mov cx, di
  sub cx, offset line
  mov dx, offset line
  int 0x21
  mov ah, 0x3E
  int 0x21
2:
  mov ax, 0x4C00
  int 0x21

.include "text.inc"
.include "args.inc"

log_name: .asciz "C:\\MEMORY.TXT"
line: .space 100
