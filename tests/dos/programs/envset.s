# ENVSET.COM: ENVSET file sets a variable in the environment of the command interpreter that
# started it, from the file's first line, "NAME=value" (up to CR, LF or the end, at most 1,000
# characters, blanks kept): the entry of that name goes, the new one comes last. A batch needs it
# for a value longer than its command interpreter takes in a line (FreeCom: 255 characters).
# Exit code 0; 1 for usage, 2 when the file cannot be read, 3 when the environment is too small.
#
# The environment is the block at the parent's PSP:2Ch, its size that of its memory block (the
# arena header a paragraph before it); what follows its strings (a count of 1 and the program's
# path, from MS-DOS 3 on) moves behind the new entry.

.include "com.inc"

.equ MAX_ENV, 8192

_start:
  cld
  mov si, 0x81
  mov di, offset name_buf
  call get_word
  mov dx, offset msg_usage
  mov al, 1
  jc print_exit
  mov ax, 0x3D00                # read the line
  mov dx, offset name_buf
  int 0x21
  jc read_failed
  mov bx, ax
  mov ah, 0x3F
  mov cx, 1000
  mov dx, offset line
  int 0x21
  jc read_failed
  mov cx, ax
  mov ah, 0x3E
  int 0x21
  mov di, offset line           # the line ends at CR, LF or the end of what was read
  mov si, di
  add si, cx
1:
  cmp di, si
  je 2f
  cmp byte ptr [di], 13
  je 2f
  cmp byte ptr [di], 10
  je 2f
  inc di
  jmp 1b
2:
  mov byte ptr [di], 0
  mov di, offset line           # the name's length, with its '='
  mov cx, 1000
  mov al, '='
  repne scasb
  mov dx, offset msg_usage
  mov al, 1
  jne print_exit
  sub di, offset line
  mov [name_len], di

  mov es, [0x16]                # the parent's environment and the size of its block
  mov ax, es:[0x2C]
  mov [env_seg], ax
  dec ax
  mov es, ax
  mov cx, es:[3]
  cmp cx, MAX_ENV / 16
  ja too_small
  shl cx, 4
  mov [env_size], cx
  push ds                       # a copy of the block
  pop es
  mov di, offset old
  xor si, si
  push ds
  mov ds, [env_seg]
  rep movsb
  pop ds

  # The entries but the one of that name, then the new one, then the strings' end.
  mov si, offset old
  mov di, offset new
next_entry:
  cmp byte ptr [si], 0
  je entries_done
  push si
  push di
  mov di, offset line           # ZF when the entry starts with "NAME="
  mov cx, [name_len]
  repe cmpsb
  pop di
  pop si
  je skip_entry
3:
  lodsb
  stosb
  test al, al
  jnz 3b
  jmp next_entry
skip_entry:
  lodsb
  test al, al
  jnz skip_entry
  jmp next_entry
entries_done:
  inc si
  push si
  mov si, offset line
4:
  lodsb
  stosb
  test al, al
  jnz 4b
  stosb                         # the 0 that ends the strings
  pop si
  cmp word ptr [si], 1          # the count and the program's path, when there
  jne 6f
  movsw
5:
  lodsb
  stosb
  test al, al
  jnz 5b
6:
  mov cx, di
  sub cx, offset new
  cmp cx, [env_size]
  ja too_small
  mov es, [env_seg]             # the new block in place of the old
  xor di, di
  mov si, offset new
  rep movsb
  mov ax, 0x4C00
  int 0x21

read_failed:
  mov dx, offset msg_read
  mov al, 2
  jmp print_exit
too_small:
  mov dx, offset msg_small
  mov al, 3
  jmp print_exit

.include "args.inc"

msg_usage: .ascii "usage: ENVSET file (holding NAME=value)\r\n$"
msg_read:  .ascii "ENVSET: cannot read the file\r\n$"
msg_small: .ascii "ENVSET: the environment is too small\r\n$"
name_len:  .word 0
env_seg:   .word 0
env_size:  .word 0
name_buf:  .space 80
# The buffers lie past the image, in the rest of the segment DOS gives a .COM program.
line:
.equ old, line + 1002
.equ new, old + MAX_ENV
