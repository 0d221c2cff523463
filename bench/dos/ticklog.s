# TICKLOG.COM: the clock of the MS-DOS benchmark. It notes the BIOS tick count at the DOS calls
# that mark where a program's phases begin and end, and copies files the way the installer
# moves its bytes, so that a phase can be set beside a plain copy of the same bytes.
#
#   TICKLOG              stays resident, hooking int 21h; each int 21h 3Ch, 3Dh, 3Eh, 4B00h and
#                        4Ch of every program adds one line, written before the call goes on:
#                          FN TICKS ARG
#                        FN the function (hex), TICKS the low word of the BIOS tick count at
#                        0040:006C (decimal), ARG the name as passed (3Ch 3Dh 4Bh), the handle
#                        (3Eh) or the exit code (4Ch). At most 16,384 bytes of lines; later
#                        calls are dropped.
#   TICKLOG /DUMP file   writes the lines to file.
#   TICKLOG /COPY a b    copies file a to a new file b in reads and writes of 16,384 bytes.

.include "com.inc"

_start:
  jmp transient

# ---------------------------------------------------------------- resident part
.equ LOG_SIZE, 16384
.equ LOG_SLACK, 256             # room for the one line that passes the end
.equ MPX_ID, 0xD8               # int 2Fh AH: an application's multiplex number
.equ MPX_SIGNATURE, 0x4C54      # "TL" in BX answers the installation check
.equ CHUNK, 16384

old21:   .long 0
old2f:   .long 0
log_pos: .word log_buf

.include "text.inc"

int21:
  cmp ah, 0x3C
  je 1f
  cmp ah, 0x3D
  je 1f
  cmp ah, 0x3E
  je 1f
  cmp ah, 0x4C
  je 1f
  cmp ax, 0x4B00
  jne 9f
1:
  call note
9:
  jmp dword ptr cs:[old21]

# Adds the line of the call in AX (DS:DX the name, BX the handle) at log_pos. All registers are
# kept.
note:
  text_frame log_pos
  cmp di, offset log_buf + LOG_SIZE
  jae 9f
  mov cx, ax
  mov al, ah
  call put_hex2
  call put_space
  push ds
  push 0x40
  pop ds
  mov ax, [0x6C]
  pop ds
  call put_dec
  call put_space
  cmp ch, 0x3E
  jne 1f
  mov ax, bx
  call put_dec
  jmp 8f
1:
  cmp ch, 0x4C
  jne 2f
  mov al, cl
  xor ah, ah
  call put_dec
  jmp 8f
2:
  mov si, dx
  call put_asciiz
8:
  call put_crlf
  mov cs:[log_pos], di
9:
  text_frame_end
  ret

log_buf: .space LOG_SIZE + LOG_SLACK

# int2f_check (the installation check, the whole handler of int 2Fh) ends the resident part; the
# transient part begins with the routines that look for the resident copy.
.include "resident.inc"

# ---------------------------------------------------------------- transient part
.include "args.inc"

msg_usage:    .ascii "usage: TICKLOG | TICKLOG /DUMP file | TICKLOG /COPY from to\r\n$"
msg_resident: .ascii "TICKLOG: already resident\r\n$"
msg_absent:   .ascii "TICKLOG: not resident\r\n$"
msg_file:     .ascii "TICKLOG: cannot open, create, read or write a file\r\n$"
word_dump:    .ascii "DUMP"
word_copy:    .ascii "COPY"
name_buf:     .space 80
name2_buf:    .space 80

transient:
  cld
  mov si, 0x81
  call skip_blanks
  cmp byte ptr [si], 13
  je install
  cmp byte ptr [si], '/'
  jne usage
  inc si
  mov di, offset word_dump
  call match_word
  je dump
  mov di, offset word_copy
  call match_word
  je copy
usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit

install:
  call exit_if_resident
  hook 0x21, int21, old21
  hook 0x2F, int2f_check, old2f
  jmp stay_resident

dump:
  mov di, offset name_buf
  call get_word
  jc usage
  call need_resident
  mov bp, es
  push ds
  pop es
  mov dx, offset name_buf
  call create_file
  jc file_error
  push ds
  mov ds, bp
  mov cx, [log_pos]
  sub cx, offset log_buf
  mov dx, offset log_buf
  mov ah, 0x40
  int 0x21
  pop ds
  jc file_error
  mov ah, 0x3E
  int 0x21
  mov ax, 0x4C00
  int 0x21

copy:
  mov di, offset name_buf
  call get_word
  jc usage
  mov di, offset name2_buf
  call get_word
  jc usage
  mov ax, 0x3D00
  mov dx, offset name_buf
  int 0x21
  jc file_error
  mov si, ax                    # the source's handle
  mov dx, offset name2_buf
  call create_file
  jc file_error
  mov di, bx                    # the copy's handle
1:
  mov ah, 0x3F
  mov bx, si
  mov cx, CHUNK
  mov dx, offset chunk_buf
  int 0x21
  jc file_error
  test ax, ax
  jz 2f
  mov cx, ax
  mov ah, 0x40
  mov bx, di
  int 0x21
  jc file_error
  cmp ax, cx
  jne file_error
  jmp 1b
2:
  mov ah, 0x3E
  mov bx, di
  int 0x21
  mov ah, 0x3E
  mov bx, si
  int 0x21
  mov ax, 0x4C00
  int 0x21

file_error:
  mov dx, offset msg_file
  mov al, 2
  jmp print_exit

.balign 16
chunk_buf:                      # CHUNK bytes past the end of the image, inside its segment
