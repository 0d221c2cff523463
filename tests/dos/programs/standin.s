# STANDIN.COM: stands in for programs of an old installation, copied as VL.EXE or PKZIP.EXE
# (DOS loads a file without the MZ signature as a .COM image whatever its name).
#
# Appends "NAME tail" (blanks around the tail cut) to C:\RAN.LOG, then
#   VL EXPORT file   writes file holding "exported"
#   PKZIP file ...   writes file holding "zip"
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

# Creates the file named by the word at SI (ended by a blank or CR) holding CX bytes at DX.
write_named:
  push dx
  push cx
  mov di, offset file_name
1:
  mov al, [si]
  cmp al, ' '
  jbe 2f
  mov [di], al
  inc si
  inc di
  jmp 1b
2:
  mov byte ptr [di], 0
  mov ah, 0x3C
  xor cx, cx
  mov dx, offset file_name
  int 0x21
  pop cx
  pop dx
  jc 3f
  mov bx, ax
  mov ah, 0x40
  int 0x21
  mov ah, 0x3E
  int 0x21
3:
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
exit_keys:     .word 0x1245, 0x2D58, 0x1749, 0x1454, 0x1C0D, 0
name_end:      .word 0
line_end:      .word 0
file_name:     .space 80
line:          .space 300
