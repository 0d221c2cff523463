# SCRDUMP.COM: SCRDUMP file writes the 4,000 bytes of the text screen (B000h in mode 7, else
# B800h) to file, then the cursor row and column of page 0.

.include "com.inc"

_start:
  cld
  mov si, 0x81
  mov di, offset name_buf
  call get_word
  mov dx, offset msg_usage
  mov al, 1
  jc print_exit
  mov dx, offset name_buf
  call create_file
  mov dx, offset msg_create
  mov al, 2
  jc print_exit
  mov ah, 0x0F
  int 0x10
  mov dx, 0xB800
  cmp al, 7
  jne 1f
  mov dx, 0xB000
1:
  push ds
  mov ds, dx
  xor dx, dx
  mov cx, 4000
  mov ah, 0x40
  int 0x21
  pop ds
  push bx
  mov ah, 0x03
  xor bh, bh
  int 0x10
  pop bx
  mov [cursor], dh
  mov [cursor + 1], dl
  mov ah, 0x40
  mov cx, 2
  mov dx, offset cursor
  int 0x21
  mov ah, 0x3E
  int 0x21
  mov ax, 0x4C00
  int 0x21

.include "args.inc"

msg_usage:  .ascii "usage: SCRDUMP file\r\n$"
msg_create: .ascii "SCRDUMP: cannot write the file\r\n$"
cursor:     .space 2
name_buf:   .space 80
