# STANDIN.COM: stands in for programs of an old installation, copied as VL.EXE or PKZIP.EXE
# (DOS loads a file without the MZ signature as a .COM image whatever its name).
#
# Appends "NAME tail" (blanks around the tail cut) to C:\RAN.LOG, then
#   VL EXPORT file   writes file holding "exported", then the first line of what follows the
#                    program's image in its own file, when something does: a copy with a line
#                    such as "old 2207" appended says which program it is in what it exports
#   PKZIP file ...   writes file holding "zip", then the bytes of every file that each further
#                    word (a name or a pattern such as *.AUT) finds, in the order found
#   VL               (the product started after an installation) types EXIT and Enter into the
#                    keyboard buffer, so that the command interpreter ends DOSBox
# and ends with exit code 0.

.include "com.inc"

_start:
  cld
  mov di, offset line
  call own_name
  mov [name_end], di
  call copy_tail
  call put_crlf
  mov [line_end], di

  mov ax, 0x3D02                # append to the log
  mov dx, offset log_name
  int 0x21
  jnc 1f
  mov ah, 0x3C
  xor cx, cx
  int 0x21
  jc 2f
1:
  mov bx, ax
  mov ax, 0x4202
  xor cx, cx
  xor dx, dx
  int 0x21
  mov ah, 0x40
  mov cx, [line_end]
  sub cx, offset line
  mov dx, offset line
  int 0x21
  mov ah, 0x3E
  int 0x21
2:
  mov si, offset name_vl
  call is_name
  je as_vl
  mov si, offset name_pkzip
  call is_name
  jne done
  mov si, [name_end]            # PKZIP: the first argument
  call tail_start
  jc done
  mov dx, offset text_zip
  mov cx, text_zip_end - text_zip
  call write_named
  jc done
  call archive_files
  mov ah, 0x3E
  int 0x21
  jmp done

as_vl:
  mov si, [name_end]
  call tail_start
  jc type_exit
  mov di, offset word_export    # "EXPORT " in any case
  mov cx, 7
3:
  mov al, [si]
  cmp al, 'a'
  jb 4f
  and al, 0xDF
4:
  cmp al, [di]
  jne done
  inc si
  inc di
  loop 3b
  mov dx, offset text_exported
  mov cx, text_exported_end - text_exported
  call write_named
  jc done
  call write_own_line
  mov ah, 0x3E
  int 0x21
  jmp done

type_exit:
  mov si, offset exit_keys
5:
  mov cx, [si]
  jcxz done
  mov ah, 0x05
  int 0x16
  add si, 2
  jmp 5b

done:
  mov ax, 0x4C00
  int 0x21

# SI at the tail copied into the line (after the name): CF when the tail is empty.
tail_start:
  cmp byte ptr [si], ' '
  jne 1f
  inc si
  ret
1:
  stc
  ret

# The word at SI (ended by a blank or CR) into the ASCIIZ buffer at DI; SI past it.
copy_word:
  mov al, [si]
  cmp al, ' '
  jbe 1f
  mov [di], al
  inc si
  inc di
  jmp copy_word
1:
  mov byte ptr [di], 0
  ret

# Creates the file named by the word at SI, SI past it, and writes the CX bytes at DX into it:
# its handle in BX, CF when it could not be created.
write_named:
  push dx
  push cx
  mov di, offset file_name
  call copy_word
  mov ah, 0x3C
  xor cx, cx
  mov dx, offset file_name
  int 0x21
  pop cx
  pop dx
  jc 1f
  mov bx, ax
  mov ah, 0x40
  int 0x21
  clc
1:
  ret

# Writes the CX bytes at DX to handle BX; keeps every register.
write_out:
  push ax
  mov ah, 0x40
  int 0x21
  pop ax
  ret

# The first line of what follows the image in this program's own file, and CR LF, to handle BX;
# nothing when nothing follows.
write_own_line:
  push bx
  push ds
  mov ds, [0x2C]
  mov dx, cs:[own_path]
  mov ax, 0x3D00
  int 0x21
  pop ds
  jc 4f
  mov bx, ax
  mov ax, 0x4200
  xor cx, cx
  mov dx, offset image_end - 0x100
  int 0x21
  mov ah, 0x3F
  mov cx, 64
  mov dx, offset io_buf
  int 0x21
  jnc 1f
  xor ax, ax
1:
  mov cx, ax
  mov ah, 0x3E
  int 0x21
  mov si, offset io_buf         # the line's length up to CR, LF or NUL
  xor ax, ax
2:
  cmp ax, cx
  je 3f
  cmp byte ptr [si], 13
  je 3f
  cmp byte ptr [si], 10
  je 3f
  cmp byte ptr [si], 0
  je 3f
  inc si
  inc ax
  jmp 2b
3:
  pop bx
  test ax, ax
  jz 5f
  mov cx, ax
  mov dx, offset io_buf
  call write_out
  mov cx, 2
  mov dx, offset text_crlf
  call write_out
  ret
4:
  pop bx
5:
  ret

# Every further word at SI names files (a name or a pattern, in a folder or not): the bytes of
# each file found go to handle BX, one file after the other.
archive_files:
  mov ah, 0x1A                  # the search's record
  mov dx, offset search_dta
  int 0x21
1:
  call skip_blank_chars
  cmp byte ptr [si], ' '
  jbe 9f                        # CR: the end of the tail
  mov di, offset pattern
  mov [folder_end], di
2:
  mov al, [si]                  # the word, and where its folder part ends
  cmp al, ' '
  jbe 3f
  mov [di], al
  inc si
  inc di
  cmp al, '\\'
  je 21f
  cmp al, ':'
  jne 2b
21:
  mov [folder_end], di
  jmp 2b
3:
  mov byte ptr [di], 0
  push si
  mov ah, 0x4E
  xor cx, cx
  mov dx, offset pattern
  int 0x21
4:
  jc 8f
  call archive_found
  mov ah, 0x4F
  int 0x21
  jmp 4b
8:
  pop si
  jmp 1b
9:
  ret

# The file that the search found (its name after the pattern's folder) to handle BX.
archive_found:
  push bx
  push si
  mov di, [folder_end]
  mov si, offset search_dta + 0x1E
1:
  mov al, [si]
  mov [di], al
  inc si
  inc di
  test al, al
  jnz 1b
  pop si
  mov ax, 0x3D00
  mov dx, offset pattern
  int 0x21
  pop bx
  jc 4f
  push bx
  mov di, ax                    # the file's handle
2:
  mov bx, di
  mov ah, 0x3F
  mov cx, 256
  mov dx, offset io_buf
  int 0x21
  jc 3f
  test ax, ax
  jz 3f
  mov cx, ax
  pop bx
  push bx
  call write_out
  jmp 2b
3:
  mov bx, di
  mov ah, 0x3E
  int 0x21
  pop bx
4:
  ret

skip_blank_chars:
  cmp byte ptr [si], ' '
  jne 1f
  inc si
  jmp skip_blank_chars
1:
  ret

# ZF when the name in the line is the ASCIIZ text at SI.
is_name:
  mov di, offset line
1:
  cmp di, [name_end]
  je 2f
  mov al, [si]
  cmp al, [di]
  jne 3f
  inc si
  inc di
  jmp 1b
2:
  cmp byte ptr [si], 0
3:
  ret

# The file name of this program, without folder and extension, in upper case, from the
# program path that follows the environment's variables.
own_name:
  push ds
  mov ds, [0x2C]
  xor si, si
1:
  cmp word ptr [si], 0
  je 2f
  inc si
  jmp 1b
2:
  add si, 4                     # the two zeros and the count of strings
  mov cs:[own_path], si
  mov bx, si                    # start of the last path component
3:
  mov al, [si]
  test al, al
  jz 5f
  inc si
  cmp al, '\\'
  je 4f
  cmp al, ':'
  jne 3b
4:
  mov bx, si
  jmp 3b
5:
  mov si, bx
6:
  mov al, [si]
  test al, al
  jz 8f
  cmp al, '.'
  je 8f
  cmp al, 'a'
  jb 7f
  cmp al, 'z'
  ja 7f
  and al, 0xDF
7:
  mov es:[di], al
  inc di
  inc si
  jmp 6b
8:
  pop ds
  ret

# " tail" from the PSP, blanks at both ends cut; nothing when it is empty.
copy_tail:
  mov si, 0x81
  xor ch, ch
  mov cl, [0x80]
  mov bx, si
  add bx, cx                    # end of the tail
1:
  cmp bx, si                    # trailing blanks
  je 9f
  cmp byte ptr [bx-1], ' '
  ja 2f
  dec bx
  jmp 1b
2:
  cmp byte ptr [si], ' '        # leading blanks
  ja 3f
  inc si
  jmp 2b
3:
  call put_space
4:
  cmp si, bx
  je 9f
  mov al, [si]
  call put_char
  inc si
  jmp 4b
9:
  ret

.include "text.inc"

log_name:      .asciz "C:\\RAN.LOG"
name_vl:       .asciz "VL"
name_pkzip:    .asciz "PKZIP"
word_export:   .ascii "EXPORT "
text_exported: .ascii "exported\r\n"
text_exported_end:
text_zip:      .ascii "zip\r\n"
text_zip_end:
text_crlf:     .ascii "\r\n"
exit_keys:     .word 0x1245, 0x2D58, 0x1749, 0x1454, 0x1C0D, 0
name_end:      .word 0
line_end:      .word 0
own_path:      .word 0
folder_end:    .word 0
file_name:     .space 80
pattern:       .space 80
search_dta:    .space 43
io_buf:        .space 256
line:          .space 300
image_end:                      # what follows in the file is no part of the program
