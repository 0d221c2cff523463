# KEYFEED.COM: types a key script into the program under test and traces its DOS calls.
#
#   KEYFEED keys.bin     loads the script (16-bit words: character low, scan code high; at most
#                        512) and stays resident, hooking int 16h, 21h and 2Fh
#   KEYFEED /DUMP file   writes the resident copy's trace to file (the format is described in
#                        tests/support/dos_program_files.h)
#
# A script word FFnn is no key: it makes a Ctrl-Break (key 0000h and int 1Bh, as the BIOS
# does) come at the nn-th file creation (function 3Ch) after the key before it was typed. Nor are
# FD00, which notes the BIOS cursor in the trace once the program asks for the key after it, and
# FEmm, which from then on ANDs the allowed-actions byte of each critical error with mm before
# the program's own handler gets it.
#
# The critical-error handler that a program sets (int 21h 2524h) is called through int24 here,
# which traces each call with the byte DOS gave, the byte offered and the handler's answer.
#
# A key is put into the BIOS buffer only when the program really waits: on a blocking read
# or an idle call (int 2Fh function 1680h) with an empty buffer, or when it has polled an empty
# buffer without pause for 3 ticks, so that the flush a program does before reading an answer
# never swallows a scripted key. A poll from inside DOS (its InDOS flag set) is no program's:
# a real DOS kernel looks at the buffer for a Ctrl-C at its console calls, and with BREAK ON at
# every call, so that during screen output or file reads its polls would make a streak.

.include "com.inc"

_start:
  jmp transient

# ---------------------------------------------------------------- resident part
.equ MAX_KEYS, 512
.equ TRACE_SIZE, 8192
.equ TRACE_SLACK, 640           # room for one unfinished entry past the end
.equ MPX_ID, 0xD7               # int 2Fh AH: an application's multiplex number
.equ MPX_SIGNATURE, 0x464B      # "KF" in BX answers the installation check

old16:        .long 0
old21:        .long 0
old2f:        .long 0
own_segment:  .word 0
in_dos:       .long 0           # DOS's InDOS flag (int 21h function 34h)
key_count:    .word 0
key_next:     .word 0
streak_start: .word 0
streak_last:  .word 0
streak_on:    .byte 0
ext_pending:  .byte 0           # DOS still holds the scan code of a key read as 0
trace_full:   .byte 0
entry_fn:     .byte 0
entry_di:     .word 0
trace_pos:    .word trace_buf
dropped:      .word 0
break_creates: .byte 0          # a Ctrl-Break comes at this many file creations from now
arrow:        .asciz " -> "
crit_handler: .long 0           # the critical-error handler that the program set
crit_mask:    .byte 0xFF        # ANDed with the allowed-actions byte of the next critical error
crit_offered: .byte 0           # the byte the handler is offered
.equ MAX_CRITICAL, 8
crit_count:   .byte 0           # critical errors not yet traced: DOS's byte, the one offered
crit_log:     .space MAX_CRITICAL * 3 # and the answer of each
entry_open:   .byte 0           # trace_prefix has begun an entry that trace_result ends

.include "text.inc"
.include "trace.inc"

# ZF when the BIOS keyboard buffer is empty.
bios_empty:
  push ax
  push ds
  mov ax, 0x40
  mov ds, ax
  mov ax, [0x1A]
  cmp ax, [0x1C]
  pop ds
  pop ax
  ret

bios_flush:
  push ax
  push ds
  mov ax, 0x40
  mov ds, ax
  cli
  mov ax, [0x1C]
  mov [0x1A], ax
  sti
  pop ds
  pop ax
  ret

# Puts the key word in SI at the tail of the BIOS buffer, unless it is full (ZF then), and
# leaves interrupts off.
bios_put:
  push ax
  push bx
  push ds
  mov ax, 0x40
  mov ds, ax
  cli
  mov bx, [0x1C]
  mov ax, bx
  add ax, 2
  cmp ax, [0x82]
  jb 1f
  mov ax, [0x80]
1:
  cmp ax, [0x1A]
  je 2f                         # full
  mov [bx], si
  mov [0x1C], ax
2:
  pop ds
  pop bx
  pop ax
  ret

# Puts the next scripted key, if any, at the tail of the BIOS buffer. A word FFnn on the way
# is no key: it arms a Ctrl-Break for the nn-th file creation from then on (break_at_create).
feed_key:
  pushf
  push ax
  push si
0:
  mov si, cs:[key_next]
  cmp si, cs:[key_count]
  jae 9f
  shl si, 1
  mov si, cs:[keys + si]
  mov ax, si
  cmp ah, 0xFF
  jne 2f
  mov cs:[break_creates], al
  jmp 3f
2:
  cmp ah, 0xFE
  jne 4f
  mov cs:[crit_mask], al
  jmp 3f
4:
  cmp ah, 0xFD
  jne 5f
  call trace_cursor             # the program waits for a key: its cursor stands where it is put
3:
  inc word ptr cs:[key_next]
  jmp 0b
5:
  call bios_put
  je 9f                         # full
  inc word ptr cs:[key_next]
9:
  pop si
  pop ax
  popf
  ret

# A blocking read: ends any polling streak; an empty buffer gets the next key.
on_read:
  mov byte ptr cs:[streak_on], 0
  call bios_empty
  jnz 1f
  call feed_key
1:
  ret

# A poll: an empty buffer gets a key once the polls have gone on, no more than 2 ticks apart,
# for at least 3 ticks. DOS's own polls do not count.
on_poll:
  push ds
  push bx
  lds bx, cs:[in_dos]
  cmp byte ptr [bx], 0
  pop bx
  pop ds
  jne 9f
  call bios_empty
  jnz 9f
  push ax
  push ds
  mov ax, 0x40
  mov ds, ax
  mov ax, [0x6C]
  pop ds
  cmp byte ptr cs:[streak_on], 0
  je 2f
  push ax
  sub ax, cs:[streak_last]
  cmp ax, 2
  pop ax
  jbe 3f
2:
  mov cs:[streak_start], ax
  mov byte ptr cs:[streak_on], 1
3:
  mov cs:[streak_last], ax
  sub ax, cs:[streak_start]
  cmp ax, 3
  jb 8f
  mov byte ptr cs:[streak_on], 0
  call feed_key
8:
  pop ax
9:
  ret

int16:
  cmp ah, 0x00
  je 1f
  cmp ah, 0x10
  je 1f
  cmp ah, 0x01
  je 2f
  cmp ah, 0x11
  je 2f
  jmp dword ptr cs:[old16]
1:
  call on_read
  jmp dword ptr cs:[old16]
2:
  call on_poll
  jmp dword ptr cs:[old16]

# A program that says it is idle (function 1680h, release the time slice) waits for a key as a
# blocking read does. Every other call goes on to the installation check (resident.inc).
int2f:
  cmp ax, 0x1680
  jne int2f_check
  call on_read
  jmp dword ptr cs:[old2f]

# The Ctrl-Break that the script armed, at its file creation, before DOS sees the call: as the
# BIOS does it, the buffer is emptied, key 0000h put into it and int 1Bh called. The trace notes
# "1B" there.
break_at_create:
  cmp byte ptr cs:[break_creates], 0
  je 9f
  dec byte ptr cs:[break_creates]
  jnz 9f
  pusha
  push ds
  push es
  call bios_flush
  xor si, si
  call bios_put
  sti
  int 0x1B
  push cs                       # the frame of text_frame, but ES:DI only now: the handler of
  pop es                        # int 1Bh may have made entries of its own
  mov di, cs:[trace_pos]
  mov al, 0x1B
  call put_hex2
  jmp end_entry
9:
  ret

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

int21:
  push bp
  mov bp, sp
  cmp ah, 0x0C                  # flush, then a read: done here so the fed key survives
  jne 1f
  cmp al, 0x01
  je 0f
  cmp al, 0x06
  je 0f
  cmp al, 0x07
  je 0f
  cmp al, 0x08
  jne 1f
0:
  call bios_flush
  mov ah, al
1:
  cmp ah, 0x01
  je read21
  cmp ah, 0x07
  je read21
  cmp ah, 0x08
  je read21
  cmp ah, 0x06
  je direct21
  cmp ah, 0x0B
  je poll21
  cmp ah, 0x25
  je setvector21
  cmp ah, 0x3C
  jne 4f
  call break_at_create
  jmp traced21
4:
  cmp ah, 0x3D
  je traced21
  cmp ah, 0x5B
  je traced21
  cmp ah, 0x3E
  je traced21
  cmp ah, 0x41
  je traced21
  cmp ah, 0x56
  je traced21
  cmp ah, 0x68                  # commit a file
  je traced21
  cmp ah, 0x0D                  # disk reset
  je traced21
  cmp ax, 0x5701                # set a file's date and time
  je traced21
  cmp ah, 0x4B
  je exec21
  cmp ah, 0x4C
  je exit21
chain21:
  pop bp
  jmp dword ptr cs:[old21]

read21:
  cmp byte ptr cs:[ext_pending], 0
  je 1f
  mov byte ptr cs:[ext_pending], 0    # the second half of a key already fed
  mov byte ptr cs:[streak_on], 0
  jmp 2f
1:
  call on_read
2:
  call call_old21
  test al, al
  jnz 3f
  mov byte ptr cs:[ext_pending], 1
3:
  pop bp
  iret

direct21:
  cmp dl, 0xFF
  jne chain21
  cmp byte ptr cs:[ext_pending], 0
  je 1f
  mov byte ptr cs:[ext_pending], 0
  jmp 2f
1:
  call on_poll
2:
  call call_old21
  test word ptr [bp+6], 0x40    # ZF: nothing read
  jnz 3f
  mov byte ptr cs:[streak_on], 0
  test al, al
  jnz 3f
  mov byte ptr cs:[ext_pending], 1
3:
  pop bp
  iret

poll21:
  cmp byte ptr cs:[ext_pending], 0
  jne chain21
  call on_poll
  jmp chain21

traced21:
  call trace_prefix
  call call_old21
  call trace_result
  call flush_critical
  pop bp
  iret

# Setting the critical-error vector: the program's handler is kept and int24 set in its place,
# the caller's DS:DX left as they were. A handler of int24 itself (a vector that a program read
# while int24 was set, and puts back) is no program's.
setvector21:
  cmp al, 0x24
  jne traced21
  push ds
  push dx
  mov bp, ds
  cmp bp, cs:[own_segment]
  jne 1f
  cmp dx, offset int24
  je 2f
1:
  mov cs:[crit_handler], dx
  mov cs:[crit_handler + 2], ds
2:
  push cs
  pop ds
  mov dx, offset int24
  mov bp, sp                    # the frame of int21 again, above the two words
  add bp, 4
  call trace_prefix
  call call_old21
  call trace_result
  call flush_critical
  pop dx
  pop ds
  pop bp
  iret

# A critical error: the program's handler is called as DOS calls it, with the allowed-actions
# byte in AH ANDed with crit_mask, which holds for this error alone (the errors after it, as
# DOS retries and goes on, are offered what DOS allows), and its answer in AL goes back to DOS
# as it is. It is traced
# at once, or, when it comes inside a traced call, after that call's entry (flush_critical);
# more than MAX_CRITICAL in one call are dropped.
int24:
  push bx
  push si
  push ax                       # DOS's AX
  and ah, cs:[crit_mask]
  mov cs:[crit_offered], ah
  mov byte ptr cs:[crit_mask], 0xFF
  pushf
  call dword ptr cs:[crit_handler]
  mov bl, al                    # the answer
  pop ax
  push ax
  mov al, cs:[crit_count]
  cmp al, MAX_CRITICAL
  jae 1f
  inc byte ptr cs:[crit_count]
  xor ah, ah
  imul si, ax, 3
  pop ax
  push ax
  mov cs:[crit_log + si], ah
  mov ah, cs:[crit_offered]
  mov cs:[crit_log + si + 1], ah
  mov cs:[crit_log + si + 2], bl
1:
  cmp byte ptr cs:[entry_open], 0
  jne 2f
  call flush_critical
2:
  pop ax
  mov al, bl
  pop si
  pop bx
  iret

flush_critical:                 # the critical errors not yet traced, in order
  push si
  xor si, si
1:
  cmp byte ptr cs:[crit_count], 0
  je 2f
  call trace_critical
  add si, 3
  dec byte ptr cs:[crit_count]
  jmp 1b
2:
  pop si
  ret

exec21:
  cmp al, 0
  jne chain21
  call trace_exec
  jmp chain21

exit21:
  call trace_exit
  jmp chain21

# The entry so far, "FN args -> ", written at trace_pos; its end is kept in entry_di until
# the result is known. All registers are kept.
trace_prefix:
  text_frame trace_pos
  mov bp, sp                    # [bp] ES, [bp+2] DS, [bp+4] DI of the caller
  mov cs:[entry_fn], ah
  push ax
  mov al, ah
  call put_hex2
  call put_space
  pop ax
  cmp ah, 0x25                  # "25 vv", the vector's number in hex
  jne 6f
  call put_hex2
  jmp 5f
6:
  cmp ah, 0x57                  # "57 h date time", both packed, in hex
  jne 0f
  mov ax, bx
  call put_dec
  call put_space
  mov ax, dx
  call put_hex4
  call put_space
  mov ax, cx
  call put_hex4
  jmp 5f
0:
  cmp ah, 0x0D                  # "0D", nothing more
  je 5f
  cmp ah, 0x3E                  # "3E h" and "68 h", the handle
  je 7f
  cmp ah, 0x68
  jne 1f
7:
  mov ax, bx
  call put_dec
  jmp 5f
1:
  mov si, dx
  call put_asciiz
  cmp ah, 0x41
  je 5f
  call put_space
  cmp ah, 0x56
  jne 2f
  mov ds, [bp]
  mov si, [bp+4]
  call put_asciiz
  jmp 5f
2:
  cmp ah, 0x3D
  je 3f
  mov al, cl                    # create: the attribute
3:
  call put_hex2
5:
  push cs
  pop ds
  mov si, offset arrow
  call put_asciiz
  mov cs:[entry_di], di
  mov byte ptr cs:[entry_open], 1
  text_frame_end
  ret

# The result after the call: the handle of a create or open, 0 for other calls, E and the
# error code when CF is set. Uses the caller's frame at [bp+6].
trace_result:
  text_frame entry_di
  mov byte ptr cs:[entry_open], 0
  test word ptr [bp+6], 1
  jz 1f
  push ax
  mov al, 'E'
  call put_char
  pop ax
  jmp 3f
1:
  mov bl, cs:[entry_fn]
  cmp bl, 0x3C
  je 3f
  cmp bl, 0x3D
  je 3f
  cmp bl, 0x5B
  je 3f
  xor ax, ax
3:
  call put_dec
  jmp end_entry

trace_critical:                 # "24 dd aa -> r": the critical error at crit_log + SI, DOS's
  text_frame trace_pos          # allowed-actions byte and the one offered in hex, the answer
  mov al, 0x24
  call put_hex2
  call put_space
  mov al, cs:[crit_log + si]
  call put_hex2
  call put_space
  mov al, cs:[crit_log + si + 1]
  call put_hex2
  push cs
  pop ds
  push si
  mov si, offset arrow
  call put_asciiz
  pop si
  mov al, cs:[crit_log + si + 2]
  xor ah, ah
  call put_dec
  jmp end_entry

trace_cursor:                   # "10 row column": the BIOS cursor of page 0 (40h:50h)
  text_frame trace_pos
  mov al, 0x10
  call put_hex2
  mov ax, 0x40
  mov ds, ax
  mov bx, [0x50]
  call put_space
  mov al, bh
  xor ah, ah
  call put_dec
  call put_space
  mov al, bl
  call put_dec
  jmp end_entry

trace_exec:                     # "4B program tail"
  text_frame trace_pos
  call put_exec
  jmp end_entry

trace_exit:                     # "4C code"
  text_frame trace_pos
  push ax
  mov al, 0x4C
  call put_hex2
  call put_space
  pop ax
  xor ah, ah
  call put_dec
  jmp end_entry

# Where the routines that write a whole entry end (they jump here, in their text_frame): ends
# the entry at ES:DI with CR LF and keeps it when it fits, then returns to their caller. Once
# one entry did not fit, every later one is dropped too, so the trace never has gaps.
end_entry:
  call put_crlf
  cmp byte ptr cs:[trace_full], 0
  jne 1f
  cmp di, offset trace_buf + TRACE_SIZE
  ja 1f
  mov cs:[trace_pos], di
  jmp 2f
1:
  mov byte ptr cs:[trace_full], 1
  cmp word ptr cs:[dropped], 0xFFFF
  je 2f
  inc word ptr cs:[dropped]
2:
  text_frame_end
  ret

keys:      .space MAX_KEYS * 2
trace_buf: .space TRACE_SIZE + TRACE_SLACK

# int2f_check (the installation check) ends the resident part; the transient part begins with
# the routines that look for the resident copy.
.include "resident.inc"

# ---------------------------------------------------------------- transient part
.include "args.inc"

msg_usage:    .ascii "usage: KEYFEED keys.bin | KEYFEED /DUMP file\r\n$"
msg_resident: .ascii "KEYFEED: already resident\r\n$"
msg_absent:   .ascii "KEYFEED: not resident\r\n$"
msg_open:     .ascii "KEYFEED: cannot open the key script\r\n$"
msg_keys:     .ascii "KEYFEED: the key script is not whole 16-bit keys or has more than 512\r\n$"
msg_create:   .ascii "KEYFEED: cannot write the dump\r\n$"
txt_left:     .asciz "KEYS LEFT "
txt_dropped:  .asciz "DROPPED "
name_buf:     .space 80
scratch:      .space 2
out_buf:      .space 64

transient:
  cld
  mov si, 0x81
  call skip_blanks
  cmp byte ptr [si], '/'
  je dump
  mov di, offset name_buf
  call get_word
  jnc load
usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit

load:
  call exit_if_resident
  mov ax, 0x3D00
  mov dx, offset name_buf
  int 0x21
  mov bx, ax                    # a handle, unless CF
  mov dx, offset msg_open
  mov al, 2
  jc print_exit
  mov ah, 0x3F
  mov cx, MAX_KEYS * 2
  mov dx, offset keys
  int 0x21
  jc 8f
  test al, 1
  jnz 8f
  shr ax, 1
  mov [key_count], ax
  mov ah, 0x3F                  # nothing may follow the 512th key
  mov cx, 1
  mov dx, offset scratch
  int 0x21
  jc 8f
  test ax, ax
  jnz 8f
  mov ah, 0x3E
  int 0x21
  push es
  mov ah, 0x34
  int 0x21
  mov word ptr [in_dos], bx
  mov word ptr [in_dos + 2], es
  pop es

  mov [own_segment], cs
  hook 0x16, int16, old16
  hook 0x21, int21, old21
  hook 0x2F, int2f, old2f
  jmp stay_resident
8:
  mov dx, offset msg_keys
  mov al, 2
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
  mov ax, es                    # what the trace holds now; this program's own calls come after
  mov [resident_seg], ax
  mov ax, es:[trace_pos]
  sub ax, offset trace_buf
  mov [dump_length], ax
  mov ax, es:[key_count]
  sub ax, es:[key_next]
  mov [dump_left], ax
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
  mov si, offset txt_left
  call put_asciiz
  mov ax, [dump_left]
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
dump_left:    .word 0
dump_dropped: .word 0
