// Start-up and the interrupt gate of the MS-DOS build. The compiled C++ is 16-bit code with
// 32-bit operands and addresses (offsets below 64 KB), so the upper halves of ESP and of every
// address register must be zero, and calls push 32-bit return addresses (calll / retl).
// The linker script (velomar_install.ld) provides the layout symbols.

        .code16

        .section .text.start, "ax"
        .globl  _start
_start:
        // Nothing before the processor check may need more than an 8086: FLAGS bits 12-15
        // cannot be cleared on an 8086 or 80186 and cannot be set on an 80286 in real mode.
        pushfw                          // the flags as they came, back after the check
        pushfw
        pop     %ax
        and     $0x0F, %ah              // bits 12-15 cleared
        push    %ax
        popfw
        pushfw
        pop     %bx
        and     $0xF0, %bh
        cmp     $0xF0, %bh              // all still set: an 8086 or 80186
        je      .Lnot_386
        or      $0xF0, %ah              // bits 12-15 set
        push    %ax
        popfw
        pushfw
        pop     %ax
        test    $0xF0, %ah              // all still clear: an 80286
        jnz     .Lis_386
        // Short jumps only, as an 8086 has them. The line is a refusal like the installer's
        // others, and the exit code theirs.
.Lnot_386:
        push    %cs
        pop     %ds
        mov     $.Lnot_386_line, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4CC8, %ax
        int     $0x21
.Lnot_386_line:
        .ascii  "80386 processor required\r\n$"

.Lis_386:
        popfw

        // The header makes CS the program segment prefix's segment and SS:SP the top of the
        // program's stack; the other segment registers follow CS.
        cli
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        mov     %ax, ProgramSegment

        // Zeroed data. The large blocks are allocated later and filled before they are read.
        xor     %ax, %ax
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        rep stosb

        xorl    %eax, %eax
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        xorl    %ebp, %ebp
        calll   DosMain
1:      hlt
        jmp     1b

// Ctrl-Break (interrupt 1Bh, from the BIOS keyboard handler) and Ctrl-C (23h, from MS-DOS)
// while the installer owns the console: nothing happens. The BIOS's own break flag (bit 7 of
// 0040h:0071h), which FreeDOS looks at besides its 1Bh handler, is cleared as well, so that
// MS-DOS never learns of the break; the 0000h word the BIOS puts into the keyboard buffer is
// dropped by the keyboard code.
        .globl  IgnoreBreak
IgnoreBreak:
        push    %ds
        push    $0x40
        pop     %ds
        andb    $0x7F, 0x71
        pop     %ds
        iret

// A critical error (a drive not ready, a write-protected diskette, a disk error): Fail, so that
// the MS-DOS call returns an error code to the installer's own handling. Where MS-DOS does not
// allow Fail (AH bit 3 clear) but allows Ignore (bit 5), Ignore: an Abort, which is what Fail
// turns into there, would end the installer without putting back its vectors.
// Either way the error is noted (its DOS error code, 19 + the code in DI's low byte), so that the
// call that met it fails even where MS-DOS, after an Ignore, reports success with data it never
// read or wrote.
        .globl  FailCriticalError
FailCriticalError:
        push    %ax
        mov     %di, %ax
        add     $19, %al
        mov     %al, %cs:CriticalErrorCode
        pop     %ax
        mov     $3, %al
        test    $0x08, %ah
        jnz     1f
        test    $0x20, %ah
        jz      1f
        mov     $0, %al
1:      iret

        .text

// void DropBreakKeysFromRing(): the ring lies between the words at 40h:80h and 40h:82h, as on
// every AT BIOS (the installer needs a 386); head 40h:1Ah, tail 40h:1Ch, break flag bit 7 of
// 40h:71h.
        .globl  DropBreakKeysFromRing
DropBreakKeysFromRing:
        push    %ds
        push    %si
        push    %di
        push    $0x40
        pop     %ds
        cli
        cld
        mov     0x1A, %si               // the next key to look at
        mov     %si, %di                // where the next kept key goes
.Lnext_key:
        cmp     0x1C, %si
        je      .Lring_done
        lodsw
        cmp     0x82, %si
        jb      1f
        mov     0x80, %si
1:      test    %ax, %ax                // Ctrl-Break
        jz      .Lnext_key
        cmp     $3, %al                 // Ctrl-C
        je      .Lnext_key
        mov     %ax, (%di)
        inc     %di
        inc     %di
        cmp     0x82, %di
        jb      .Lnext_key
        mov     0x80, %di
        jmp     .Lnext_key
.Lring_done:
        mov     %di, 0x1C
        andb    $0x7F, 0x71
        sti
        pop     %di
        pop     %si
        pop     %ds
        retl

// void CallInterrupt(uint8_t number, InterruptRegs* regs)
// Record offsets: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.
        .globl  CallInterrupt
CallInterrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        push    %fs
        push    %gs
        // 24 bytes pushed above the 4-byte return address.
        movb    28(%esp), %al
        movb    %al, .Lint_number
        jmp     .Lpatched               // the patched instruction is fetched afresh
.Lpatched:
        movl    32(%esp), %ebx
        push    %bx                     // the record, for after the interrupt
        mov     %ss, .Lsaved_ss
        movl    %esp, .Lsaved_esp
        mov     0(%bx), %ax
        mov     4(%bx), %cx
        mov     6(%bx), %dx
        mov     8(%bx), %si
        mov     10(%bx), %di
        mov     14(%bx), %es
        push    12(%bx)
        push    2(%bx)
        pop     %bx
        pop     %ds
        .byte   0xCD                    // int imm8
.Lint_number:
        .byte   0x21
        // Some DOS versions and BIOSes keep neither SS:SP nor BP across a call or an EXEC.
        cli
        mov     %cs:.Lsaved_ss, %ss
        movl    %cs:.Lsaved_esp, %esp
        sti
        pushf
        push    %ds
        push    %bx
        push    %cs
        pop     %ds
        mov     %sp, %bp
        mov     6(%bp), %bx             // the record
        mov     %ax, 0(%bx)
        mov     %cx, 4(%bx)
        mov     %dx, 6(%bx)
        mov     %si, 8(%bx)
        mov     %di, 10(%bx)
        mov     %es, 14(%bx)
        mov     0(%bp), %ax
        mov     %ax, 2(%bx)
        mov     2(%bp), %ax
        mov     %ax, 12(%bx)
        mov     4(%bp), %ax
        mov     %ax, 16(%bx)
        add     $8, %sp
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

// The far accesses, each between these two: ES:ECX is the (segment, offset) of its arguments
// and ES the caller's again afterwards. With ES pushed, the arguments start at 6(%esp).
.macro  far_access_begin name
        .globl  \name
\name:
        push    %es
        mov     6(%esp), %es
        movzwl  10(%esp), %ecx
.endm
.macro  far_access_end
        pop     %es
        retl
.endm

// uint8_t FarPeekByte(uint16_t segment, uint16_t offset)
        far_access_begin FarPeekByte
        movzbl  %es:(%ecx), %eax
        far_access_end

// uint16_t FarPeekWord(uint16_t segment, uint16_t offset)
        far_access_begin FarPeekWord
        movzwl  %es:(%ecx), %eax
        far_access_end

// void FarPokeByte(uint16_t segment, uint16_t offset, uint8_t value)
        far_access_begin FarPokeByte
        movb    14(%esp), %al
        movb    %al, %es:(%ecx)
        far_access_end

        .globl  WaitForInterrupt
WaitForInterrupt:
        sti
        hlt
        retl

        .data
        .globl  ProgramSegment
        .globl  ProgramParagraphs
ProgramSegment:
        .word   0
ProgramParagraphs:
        .word   __program_paragraphs
        .globl  HeaderBlockParagraphs
        .globl  TransferBufferParagraphs
HeaderBlockParagraphs:
        .word   __header_paragraphs
TransferBufferParagraphs:
        .word   __buffer_paragraphs
        .globl  CriticalErrorCode
CriticalErrorCode:
        .byte   0
.Lsaved_ss:
        .word   0
        .balign 4
.Lsaved_esp:
        .long   0

        // The stack holds no code.
        .section .note.GNU-stack, "", @progbits
