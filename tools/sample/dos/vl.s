# VL.EXE of every sample product: a small MS-DOS program in place of the real Velomar, of the
# length of release 2208's VL.EXE, so that what the installer runs of the product really runs.
#
#   VL               says in one line what it is, exit code 0 (the product that COMMAND.COM
#                    starts from the keys a fresh install leaves)
#   VL EXPORT file   writes the sample's configuration into file (the upgrade's export, run as
#                    "VL EXPORT VELOMAR.AUT >NUL"), says so, exit code 0; a file that cannot be
#                    written whole: one line, exit code 2
#   anything else    a one-line usage, exit code 1
# EXPORT in any case; blanks and tabs between the words.

VL_LENGTH = 5744                # VL.EXE of release 2208 (the build checks it against the table)
STACK_PARAGRAPHS = 32           # 512 bytes

.include "exe.inc"

exe_header VL_LENGTH, STACK_PARAGRAPHS

_start:
  cld
  mov si, 0x81                  # the command tail, ended by CR
  call skip_blanks
  cmp byte ptr [si], 13
  je say_what
  mov di, offset command
  call get_word
  push si
  mov si, offset command_export
  mov di, offset command
  call is_command
  pop si
  jne usage
  mov di, offset file_name
  call get_word
  jc usage
  call skip_blanks
  cmp byte ptr [si], 13         # nothing after the file's name
  jne usage

  mov dx, offset file_name
  call create_file
  jc cannot_write
  mov ah, 0x40
  mov cx, export_end - export
  mov dx, offset export
  int 0x21
  jc cannot_write_close
  cmp ax, cx                    # a full disk takes fewer bytes than asked
  jne cannot_write_close
  mov ah, 0x3E
  int 0x21
  jc cannot_write
  mov dx, offset msg_exported
  mov al, 0
  jmp print_exit

cannot_write_close:
  mov ah, 0x3E
  int 0x21
cannot_write:
  mov dx, offset msg_cannot_write
  mov al, 2
  jmp print_exit

say_what:
  mov dx, offset msg_what
  mov al, 0
  jmp print_exit

usage:
  mov dx, offset msg_usage
  mov al, 1
  jmp print_exit

# ZF when the ASCIIZ word at DI, in any case, is the upper-case ASCIIZ command at SI.
is_command:
  mov al, [di]
  cmp al, 'a'
  jb 1f
  cmp al, 'z'
  ja 1f
  and al, 0xDF
1:
  cmp al, [si]
  jne 2f
  test al, al
  jz 2f
  inc si
  inc di
  jmp is_command
2:
  ret

.include "args.inc"

msg_what:
  .ascii "This is the sample product of the Velomar 2208 demos, not the real Velomar.\r\n$"
msg_usage:
  .ascii "Usage: VL [EXPORT file]\r\n$"
msg_exported:
  .ascii "Configuration exported.\r\n$"
msg_cannot_write:
  .ascii "The export file cannot be written.\r\n$"
command_export:
  .asciz "EXPORT"

# What the export writes: a configuration as the product keeps it, which says where it came from.
export:
  .ascii "; Velomar configuration, exported by VL EXPORT\r\n"
  .ascii "; from the sample product of the Velomar 2208 demos, not a real installation\r\n"
  .ascii "[Modem]\r\n"
  .ascii "Port=COM2\r\n"
  .ascii "Speed=19200\r\n"
  .ascii "Init=AT&F&C1&D2\r\n"
  .ascii "Dial=ATDT\r\n"
  .ascii "[Mailer]\r\n"
  .ascii "Address=1:105/42\r\n"
  .ascii "Nodelist=VLNL.AUT\r\n"
export_end:

command:   .space 80
file_name: .space 80

exe_end VL_LENGTH
