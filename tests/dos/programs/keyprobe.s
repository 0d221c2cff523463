# KEYPROBE.COM: drives the tests of the DOS test tooling.
#
#   KEYPROBE n file   reads n keys (n >= 2) the way the installer does and writes what it got
#                     to file, one line a key: "K cc" (int 21h 07h, cc the character in hex),
#                     "K 00 ss" for a key read as 0 and then its scan code, "W wwww" for the
#                     last key, read with int 16h 00h as a whole word, "F ..." for a key that
#                     a flush found, "NONE" when no key came while it polled. Before the first
#                     key it polls with int 21h 0Bh and hlt; then it flushes 6 times 4 ticks
#                     apart (a busy program looking for Esc now and then, which must get no
#                     key); before every other key it waits two ticks and flushes. Then it opens, closes, renames and deletes files, runs
#                     Z:\COMMAND.COM /c VL EXPORT PROBE.AUT and ends with exit code 200.
#   KEYPROBE /FLOOD   tries to open NOSUCH.TXT 600 times (to fill a trace).

.include "com.inc"

_start:
  cld
  mov sp, offset stack_top
  mov si, 0x81
  call skip_blanks
  cmp byte ptr [si], '/'
  je flood
  call get_decimal              # n
  cmp cx, 2
  jb usage
  mov [count], cx
  mov di, offset out_name
  call get_word
  jnc keys
usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit

flood:
  mov cx, 600
1:
  mov ax, 0x3D40
  mov dx, offset name_missing
  int 0x21
  loop 1b
  mov ax, 0x4C00
  int 0x21

keys:
  mov di, offset report         # ES:DI: the report being written
  call flush21
  mov cx, 200                   # polls, one a tick: about 11 seconds
1:
  mov ah, 0x0B
  int 0x21
  cmp al, 0xFF
  je 2f
  sti
  hlt
  loop 1b
  mov si, offset text_none
  call put_asciiz_ds
  call put_crlf
  jmp files
2:
  call read21
  mov cx, 6                     # a busy program looking for a key now and then gets none
5:
  mov ax, 4
  call wait_ticks
  call flush21
  loop 5b
  mov cx, [count]
  sub cx, 2
  jz 4f
3:
  mov ax, 2
  call wait_ticks
  call flush21
  call read21
  loop 3b
4:
  call flush16
  mov ah, 0x00
  int 0x16
  push ax
  mov al, 'W'
  call put_char
  call put_space
  pop ax
  call put_hex4
  call put_crlf

files:
  mov ah, 0x3C
  mov cx, 0x20
  mov dx, offset out_name
  int 0x21
  jc fail
  mov bx, ax
  mov ah, 0x40
  mov cx, di
  sub cx, offset report
  mov dx, offset report
  int 0x21
  mov ah, 0x3E
  int 0x21
  mov ax, 0x3D40
  mov dx, offset out_name
  int 0x21
  jc fail
  mov bx, ax
  mov ah, 0x3E
  int 0x21
  mov ax, 0x3D40
  mov dx, offset name_missing
  int 0x21
  mov ah, 0x5B
  xor cx, cx
  mov dx, offset name_tmp
  int 0x21
  jc fail
  mov bx, ax
  mov ah, 0x3E
  int 0x21
  mov ah, 0x56
  mov dx, offset name_tmp
  mov di, offset name_old
  int 0x21
  mov ah, 0x41
  mov dx, offset name_old
  int 0x21
  mov ah, 0x41
  int 0x21

  mov ah, 0x4A                  # room for the command interpreter
  mov bx, 0x1000
  int 0x21
  mov [block_tail + 2], cs
  mov [block_fcb1 + 2], cs
  mov [block_fcb2 + 2], cs
  mov [saved_sp], sp
  mov ax, 0x4B00
  mov dx, offset name_command
  mov bx, offset exec_block
  int 0x21
  cli
  mov ax, cs
  mov ss, ax
  mov sp, cs:[saved_sp]
  sti
  mov ds, ax
  mov es, ax
  mov ax, 0x4CC8
  int 0x21
fail:
  mov dx, offset msg_fail
  mov al, 2
  jmp print_exit

# Waits until the BIOS tick count has gone AX ticks on.
wait_ticks:
  push bx
  push cx
  push es
  mov cx, ax
  mov ax, 0x40
  mov es, ax
  mov bx, es:[0x6C]
1:
  sti
  hlt
  mov ax, es:[0x6C]
  sub ax, bx
  cmp ax, cx
  jb 1b
  pop es
  pop cx
  pop bx
  ret

# Reads a key with int 21h 07h, a second time when the first gives 0, and reports it.
read21:
  mov ah, 0x07
  int 0x21
  push ax
  mov al, 'K'
  call put_char
  call put_space
  pop ax
  call put_hex2
  test al, al
  jnz 1f
  mov ah, 0x07
  int 0x21
  call put_space
  call put_hex2
1:
  call put_crlf
  ret

# Reads what DOS says is waiting; every byte found is reported as "F cc".
flush21:
  mov ah, 0x0B
  int 0x21
  test al, al
  jz 1f
  mov ah, 0x07
  int 0x21
  push ax
  mov al, 'F'
  call put_char
  call put_space
  pop ax
  call put_hex2
  call put_crlf
  jmp flush21
1:
  ret

flush16:
  mov ah, 0x01
  int 0x16
  jz 1f
  mov ah, 0x00
  int 0x16
  push ax
  mov al, 'F'
  call put_char
  call put_space
  pop ax
  call put_hex4
  call put_crlf
  jmp flush16
1:
  ret

put_asciiz_ds:
  jmp put_asciiz

.include "text.inc"
.include "args.inc"

msg_usage:    .ascii "usage: KEYPROBE n file | KEYPROBE /FLOOD\r\n$"
msg_fail:     .ascii "KEYPROBE: a file call failed\r\n$"
text_none:    .asciz "NONE"
name_missing: .asciz "NOSUCH.TXT"
name_tmp:     .asciz "PROBE.TMP"
name_old:     .asciz "PROBE.OLD"
name_command: .asciz "Z:\\COMMAND.COM"
exec_tail:    .byte exec_tail_end - exec_tail - 1
              .ascii " /c VL EXPORT PROBE.AUT"
exec_tail_end: .byte 13
exec_block:   .word 0
block_tail:   .word exec_tail, 0
block_fcb1:   .word 0x5C, 0
block_fcb2:   .word 0x6C, 0
count:        .word 0
saved_sp:     .word 0
out_name:     .space 80
report:       .space 1024
              .space 512
stack_top:
