# RUNTAIL.COM: RUNTAIL tailfile program runs the program (int 21h 4B00h, the name as given, its
# extension included) with the command tail that tailfile holds, byte for byte (at most 126
# bytes; the count before them and the CR after them made here), and ends with the program's
# exit code (function 4Dh). A command interpreter may cut blanks off the end of a line before it
# builds a tail; this way a program gets exactly the tail a test asks for.
# Exit codes of its own: 1 for usage, 2 when tailfile cannot be read or is too long, 3 when the
# program cannot be started, each with a message.

.include "com.inc"

.equ MAX_TAIL, 126

_start:
  cld
  mov sp, offset stack_top      # inside the memory kept below
  mov si, 0x81
  mov di, offset tail_name
  call get_word
  jc usage
  mov di, offset program
  call get_word
  jnc 1f
usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit
1:
  mov ax, 0x3D00
  mov dx, offset tail_name
  int 0x21
  jc read_failed
  mov bx, ax
  mov ah, 0x3F
  mov cx, MAX_TAIL + 1          # one more than fits tells a tail that is too long
  mov dx, offset tail + 1
  int 0x21
  jc read_failed
  cmp ax, MAX_TAIL
  ja read_failed
  mov [tail], al
  mov di, ax
  mov byte ptr [tail + 1 + di], 13
  mov ah, 0x3E
  int 0x21

  mov [block + 4], cs           # the segments of the block: the tail and both file control
  mov [block + 8], cs           # blocks are this program's
  mov [block + 12], cs
  mov ah, 0x4A                  # keep only this program's memory, for the one it starts
  mov bx, (program_end - _start + 0x100 + 15) / 16
  push cs
  pop es
  int 0x21
  mov ax, 0x4B00
  mov dx, offset program
  mov bx, offset block
  mov cs:[saved_sp], sp         # DOS 2 keeps no register but CS and IP across EXEC
  int 0x21
  cli
  mov bx, cs
  mov ss, bx
  mov sp, cs:[saved_sp]
  sti
  push cs
  pop ds
  jnc 2f
  mov dx, offset msg_exec
  mov al, 3
  jmp print_exit
2:
  mov ah, 0x4D                  # AL: the program's exit code
  int 0x21
  mov ah, 0x4C
  int 0x21

read_failed:
  mov dx, offset msg_read
  mov al, 2
  jmp print_exit

.include "args.inc"

msg_usage: .ascii "usage: RUNTAIL tailfile program\r\n$"
msg_read:  .ascii "RUNTAIL: cannot read the tail file, or it holds more than 126 bytes\r\n$"
msg_exec:  .ascii "RUNTAIL: cannot start the program\r\n$"
# The EXEC parameter block: environment 0 (a copy of this one), then the tail and the two file
# control blocks, each as offset and segment.
block:     .word 0, offset tail, 0, 0x5C, 0, 0x6C, 0
saved_sp:  .word 0
tail_name: .space 80
program:   .space 80
tail:      .space MAX_TAIL + 2
           .space 256
stack_top:
program_end:
