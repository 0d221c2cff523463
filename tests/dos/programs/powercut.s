# POWERCUT.COM: cuts the power of the FreeDOS machine under QEMU before a chosen DOS call of one
# program, and keeps a log of that program's DOS calls (tests/support/freedos_backend.cpp).
#
#   POWERCUT program n   stays resident, hooking int 21h. The calls are counted from the first
#                        start (4B00h) of a program of that file name ("VL2208SL.EXE", any case,
#                        whatever folder FreeCom puts before it) on, its own and those of every
#                        program it starts, up to its exit (its 4Ch, which is the last one
#                        counted): call 1 is its first. Before call n the machine stops at once,
#                        DOS's buffers unwritten: "CUT", the call's AX and n (words) go into the
#                        BIOS's intra-application area (0000:04F0h) and the keyboard controller
#                        resets the machine, which QEMU takes as the end (-action
#                        reboot=shutdown,shutdown=pause). With n 0 nothing is cut.
#   POWERCUT /DUMP file  writes the resident copy's log to file: one CR LF line a counted call,
#                        in order (at most LOG_SIZE bytes of them; once one does not fit, it and
#                        every later call are only counted), then "CALLS n" and "DROPPED n".
#
# A line is "FN arguments", FN the function (AH) in hex, and " -> r" after the arguments of the
# calls whose outcome the log waits for: r is the handle or the byte count for the functions that
# return one (3Ch 3Dh 3Fh 40h 45h 5Ah 5Bh 6Ch), 0 for the others, E and the DOS error code when
# CF was set. Names as the program passed them, numbers decimal unless said:
#   3C NAME aa, 5A NAME aa, 5B NAME aa    create, aa the attribute (CL, hex)
#   3D NAME aa, 43 NAME aa                open, attributes; aa is AL (hex)
#   39 NAME, 3A NAME, 3B NAME, 41 NAME, 4E NAME
#   6C NAME aa                            extended open (the name at DS:SI), aa the action (DL)
#   56 OLD NEW                            rename
#   3E h, 42 h, 45 h, 46 h, 68 h, 6A h    a handle's calls
#   3F h count, 40 h count                read, write
#   57 h dddd tttt, 57 h                  set a handle's date and time (5701h, packed, hex); get
#   4B PROGRAM tail                       exec (no outcome: the program runs in between)
#   4C code                               exit
#   FN aa                                 every other function, aa its AL (hex)

.include "com.inc"

_start:
  jmp transient

# ---------------------------------------------------------------- resident part
.equ LOG_SIZE, 40960
.equ LOG_SLACK, 400             # room for one unfinished entry past the end
.equ MPX_ID, 0xD8               # int 2Fh AH: an application's multiplex number
.equ MPX_SIGNATURE, 0x4350      # "PC" in BX answers the installation check

# What the log writes of a function's registers (the table below).
.equ K_NAME, 0x01               # the name at DS:DX
.equ K_HANDLE, 0x02             # BX
.equ K_COUNT, 0x04              # CX, decimal
.equ K_VALUE, 0x08              # the outcome is AX
.equ K_CL, 0x10                 # CL in hex
.equ K_AL, 0x20                 # AL in hex
.equ K_RENAME, 0x40             # the second name, at ES:DI
.equ K_DATE, 0x80               # with AL 1: DX and CX in hex

# The watch: waiting for the program's start, the start under way, counting, done.
.equ S_WAIT, 0
.equ S_START, 1
.equ S_COUNT, 2
.equ S_DONE, 3

old21:        .long 0
old2f:        .long 0
state:        .byte S_WAIT
cut_at:       .word 0
calls:        .word 0
parent_psp:   .word 0
program_psp:  .word 0
entry_kind:   .byte 0
entry_di:     .word 0
trace_pos:    .word trace_buf
trace_full:   .byte 0
dropped:      .word 0
arrow:        .asciz " -> "
cut_mark:     .ascii "CUT"
program:      .space 80         # the program's file name, upper case

kinds:
  .byte 0x3C, K_NAME | K_CL | K_VALUE
  .byte 0x5A, K_NAME | K_CL | K_VALUE
  .byte 0x5B, K_NAME | K_CL | K_VALUE
  .byte 0x3D, K_NAME | K_AL | K_VALUE
  .byte 0x43, K_NAME | K_AL
  .byte 0x39, K_NAME
  .byte 0x3A, K_NAME
  .byte 0x3B, K_NAME
  .byte 0x41, K_NAME
  .byte 0x4E, K_NAME
  .byte 0x56, K_NAME | K_RENAME
  .byte 0x3E, K_HANDLE
  .byte 0x42, K_HANDLE
  .byte 0x45, K_HANDLE | K_VALUE
  .byte 0x46, K_HANDLE
  .byte 0x68, K_HANDLE
  .byte 0x6A, K_HANDLE
  .byte 0x3F, K_HANDLE | K_COUNT | K_VALUE
  .byte 0x40, K_HANDLE | K_COUNT | K_VALUE
  .byte 0x57, K_HANDLE | K_DATE
  .byte 0x6C, K_VALUE             # its name is at DS:SI: written by its own code
  .byte 0, 0

.include "text.inc"
.include "trace.inc"

# BX = the current process's PSP (function 51h of the DOS below), every other register kept.
current_psp:
  push ax
  mov ah, 0x51
  pushf
  call dword ptr cs:[old21]
  pop ax
  ret

# ZF when the ASCIIZ name at DS:DX has the program's file name as its last part, any case.
is_program:
  push ax
  push si
  push di
  mov si, dx
  mov di, si                    # the start of the last part
1:
  mov al, [si]
  inc si
  test al, al
  jz 3f
  cmp al, '\\'
  je 2f
  cmp al, '/'
  je 2f
  cmp al, ':'
  jne 1b
2:
  mov di, si
  jmp 1b
3:
  mov si, offset program
4:
  mov al, [di]
  cmp al, 'a'
  jb 5f
  cmp al, 'z'
  ja 5f
  and al, 0xDF
5:
  cmp al, cs:[si]
  jne 6f
  inc si
  inc di
  test al, al
  jnz 4b
6:
  pop di
  pop si
  pop ax
  ret

# The power cut: no flush, no return. The mark tells the harness this stop from any other.
power_cut:
  cli
  xor bx, bx
  mov ds, bx
  mov bx, 0x4F0
  mov word ptr [bx], 'C' | 'U' << 8
  mov byte ptr [bx + 2], 'T'
  mov [bx + 3], ax
  mov cx, cs:[calls]
  mov [bx + 5], cx
  mov al, 0xFE                  # pulse the reset line
  out 0x64, al
1:
  hlt
  jmp 1b

int21:
  push bp
  mov bp, sp                    # [bp+2] IP, [bp+4] CS, [bp+6] flags of the caller
  cmp byte ptr cs:[state], S_COUNT
  je count
  cmp byte ptr cs:[state], S_WAIT
  je watch_start
  cmp byte ptr cs:[state], S_START
  je started
chain21:
  pop bp
  jmp dword ptr cs:[old21]

watch_start:
  cmp ax, 0x4B00
  jne chain21
  call is_program
  jne chain21
  push bx
  call current_psp
  mov cs:[parent_psp], bx
  pop bx
  mov byte ptr cs:[state], S_START
  jmp chain21

# The first call after the start is the program's, unless the start failed and the caller goes on.
started:
  push bx
  call current_psp
  cmp bx, cs:[parent_psp]
  je 1f
  mov cs:[program_psp], bx
  pop bx
  mov byte ptr cs:[state], S_COUNT
  jmp count
1:
  pop bx
  mov byte ptr cs:[state], S_WAIT
  jmp watch_start

count:
  cmp word ptr cs:[calls], 0xFFFF
  je 1f
  inc word ptr cs:[calls]
1:
  push bx
  mov bx, cs:[calls]
  cmp bx, cs:[cut_at]
  pop bx
  jne 2f
  jmp power_cut
2:
  cmp ah, 0x4C
  je exit21
  cmp ah, 0x4B
  je exec21
  call entry_prefix             # ZF when the outcome is to be waited for
  jne chain21
  call call_old21
  call entry_result
  pop bp
  iret

exec21:
  call entry_exec
  jmp chain21

# The program's own exit ends the count.
exit21:
  call entry_exit
  push bx
  call current_psp
  cmp bx, cs:[program_psp]
  pop bx
  jne chain21
  mov byte ptr cs:[state], S_DONE
  jmp chain21

# Calls the old int 21h as the caller did (its flags) and hands the returned arithmetic flags
# to the caller's frame at [bp+6].
call_old21:
  push word ptr [bp+6]
  call dword ptr cs:[old21]
  push ax
  pushf
  pop ax
  and ax, 0x08D5
  and word ptr [bp+6], 0xF72A
  or word ptr [bp+6], ax
  pop ax
  ret

# The kind of function AH (the table), in BL; 0 for one not in it.
kind_of:
  push si
  mov si, offset kinds
1:
  mov bl, cs:[si + 1]
  cmp byte ptr cs:[si], 0
  je 2f
  cmp cs:[si], ah
  je 3f
  add si, 2
  jmp 1b
2:
  xor bl, bl
3:
  pop si
  ret

# Writes "FN arguments" at trace_pos. A function of the table gets " -> " and ZF: its entry
# waits at entry_di for the outcome; every other one ends its line here (ZF clear). All
# registers but the flags are kept.
entry_prefix:
  text_frame trace_pos
  mov bp, sp                    # [bp] ES, [bp+2] DS, [bp+4] DI, [bp+12] BX of the caller
  call kind_of
  mov cs:[entry_kind], bl
  push ax
  mov al, ah
  call put_hex2
  pop ax
  test bl, bl
  jnz 1f
  call put_space                # not in the table: "FN aa"
  call put_hex2
  call end_entry
  text_frame_end
  or sp, sp                     # ZF clear (SP is never 0 here)
  ret
1:
  cmp ah, 0x6C
  jne 2f
  call put_space
  call put_asciiz               # DS:SI
  call put_space
  mov al, dl
  call put_hex2
  jmp 8f
2:
  test bl, K_NAME
  jz 3f
  call put_space
  mov si, dx
  call put_asciiz
3:
  test bl, K_RENAME
  jz 4f
  call put_space
  mov ds, [bp]
  mov si, [bp+4]
  call put_asciiz
4:
  test bl, K_HANDLE
  jz 5f
  call put_space
  push ax
  mov ax, [bp+12]               # the caller's BX (BL holds the kind now), from pusha's frame
  call put_dec
  pop ax
5:
  test byte ptr cs:[entry_kind], K_COUNT
  jz 6f
  call put_space
  push ax
  mov ax, cx
  call put_dec
  pop ax
6:
  test byte ptr cs:[entry_kind], K_CL
  jz 7f
  call put_space
  push ax
  mov al, cl
  call put_hex2
  pop ax
7:
  test byte ptr cs:[entry_kind], K_AL
  jz 71f
  call put_space
  call put_hex2
71:
  test byte ptr cs:[entry_kind], K_DATE
  jz 8f
  cmp al, 1
  jne 8f
  call put_space
  push ax
  mov ax, dx
  call put_hex4
  call put_space
  mov ax, cx
  call put_hex4
  pop ax
8:
  push cs
  pop ds
  mov si, offset arrow
  call put_asciiz
  mov cs:[entry_di], di
  text_frame_end
  cmp al, al                    # ZF
  ret

# The outcome after the call, from the caller's frame at [bp+6]: E and the error code when CF
# is set, else AX for the functions that return a value and 0 for the others.
entry_result:
  text_frame entry_di
  test word ptr [bp+6], 1
  jz 1f
  push ax
  mov al, 'E'
  call put_char
  pop ax
  jmp 2f
1:
  test byte ptr cs:[entry_kind], K_VALUE
  jnz 2f
  xor ax, ax
2:
  call put_dec
  call end_entry
  text_frame_end
  ret

entry_exec:                     # "4B program tail"
  text_frame trace_pos
  call put_exec
  call end_entry
  text_frame_end
  ret

entry_exit:                     # "4C code"
  text_frame trace_pos
  push ax
  mov al, 0x4C
  call put_hex2
  call put_space
  pop ax
  xor ah, ah
  call put_dec
  call end_entry
  text_frame_end
  ret

# Ends the entry at ES:DI with CR LF and keeps it when it fits. Once one entry did not fit, every
# later one is dropped too, so that line n of the log is always call n.
end_entry:
  call put_crlf
  cmp byte ptr cs:[trace_full], 0
  jne 1f
  cmp di, offset trace_buf + LOG_SIZE
  ja 1f
  mov cs:[trace_pos], di
  ret
1:
  mov byte ptr cs:[trace_full], 1
  cmp word ptr cs:[dropped], 0xFFFF
  je 2f
  inc word ptr cs:[dropped]
2:
  ret

int2f:
  jmp int2f_check

trace_buf: .space LOG_SIZE + LOG_SLACK

# int2f_check (the installation check) ends the resident part; the transient part begins with
# the routines that look for the resident copy.
.include "resident.inc"

# ---------------------------------------------------------------- transient part
.include "args.inc"

msg_usage:    .ascii "usage: POWERCUT program n | POWERCUT /DUMP file\r\n$"
msg_resident: .ascii "POWERCUT: already resident\r\n$"
msg_absent:   .ascii "POWERCUT: not resident\r\n$"
msg_create:   .ascii "POWERCUT: cannot write the dump\r\n$"
txt_calls:    .asciz "CALLS "
txt_dropped:  .asciz "DROPPED "
name_buf:     .space 80
out_buf:      .space 64

transient:
  cld
  mov si, 0x81
  call skip_blanks
  cmp byte ptr [si], '/'
  je dump
  mov di, offset program
  call get_word
  jc usage
  call skip_blanks
  mov al, [si]
  sub al, '0'
  cmp al, 9
  ja usage
  call get_decimal              # n
  mov [cut_at], cx
  mov si, offset program        # upper case, as is_program compares
1:
  mov al, [si]
  test al, al
  jz 2f
  cmp al, 'a'
  jb 3f
  cmp al, 'z'
  ja 3f
  and byte ptr [si], 0xDF
3:
  inc si
  jmp 1b
2:
  call exit_if_resident
  hook 0x21, int21, old21
  hook 0x2F, int2f, old2f
  jmp stay_resident
usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit

dump:
  inc si
  mov di, offset dump_word      # "/DUMP" itself, not a longer word
  call match_word
  jne usage
  mov di, offset name_buf
  call get_word
  jc usage
  call need_resident
  mov ax, es
  mov [resident_seg], ax
  mov ax, es:[trace_pos]
  sub ax, offset trace_buf
  mov [dump_length], ax
  mov ax, es:[calls]
  mov [dump_calls], ax
  mov ax, es:[dropped]
  mov [dump_dropped], ax
  push ds
  pop es

  mov dx, offset name_buf
  call create_file
  mov dx, offset msg_create
  mov al, 2
  jc print_exit
  push ds
  mov ds, [resident_seg]
  mov ah, 0x40
  mov cx, cs:[dump_length]
  mov dx, offset trace_buf
  int 0x21
  pop ds
  mov di, offset out_buf
  mov si, offset txt_calls
  call put_asciiz
  mov ax, [dump_calls]
  call put_dec
  call put_crlf
  mov si, offset txt_dropped
  call put_asciiz
  mov ax, [dump_dropped]
  call put_dec
  call put_crlf
  mov cx, di
  sub cx, offset out_buf
  mov ah, 0x40
  mov dx, offset out_buf
  int 0x21
  mov ah, 0x3E
  int 0x21
  mov ax, 0x4C00
  int 0x21

dump_word:    .ascii "DUMP"
resident_seg: .word 0
dump_length:  .word 0
dump_calls:   .word 0
dump_dropped: .word 0
