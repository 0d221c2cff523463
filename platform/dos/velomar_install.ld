/* velomar-install for MS-DOS: an MZ executable of one 32-byte header and a load module, with no
   relocations. The load module is a tiny-model image: code, constant data and data from offset
   100h of the program segment prefix's segment (as a .COM program), followed in memory by the
   zeroed data and the stack in the same segment; that is all the memory the header asks for. The
   HeaderBlock and the transfer buffer are blocks that the program allocates from MS-DOS
   (far_blocks.cpp), each at offset 0 of a segment of its own; only their lengths come from here,
   in paragraphs. The start-up code (real_mode.S)
   derives every segment from CS, so the header names none but relative ones. The link writes
   ELF, whose loaded sections objcopy turns into the file (platform/dos/dos_build.cmake). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

HEADER_LENGTH = 32;
STACK_LENGTH = 12288;
PREFIX_LENGTH = 0x100;

SECTIONS
{
  .mz_header 0 : AT(0)
  {
    SHORT(0x5A4D)                                  /* "MZ" */
    SHORT(__file_length % 512)                     /* bytes in the last 512-byte page */
    SHORT((__file_length + 511) / 512)             /* pages, the last one counted */
    SHORT(0)                                       /* relocation entries */
    SHORT(HEADER_LENGTH / 16)                      /* header paragraphs */
    SHORT(__extra_paragraphs)                      /* memory beyond the load module: at least */
    SHORT(__extra_paragraphs)                      /* and at most what the program holds */
    SHORT(0xFFF0)                                  /* SS: the prefix's segment */
    SHORT(__stack_top)                             /* SP */
    SHORT(0)                                       /* checksum, unused */
    SHORT(_start)                                  /* IP */
    SHORT(0xFFF0)                                  /* CS: the prefix's segment */
    SHORT(0x1C)                                    /* where a relocation table would start */
    SHORT(0)                                       /* overlay number */
    LONG(0)
  }

  .text PREFIX_LENGTH : AT(HEADER_LENGTH)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data :
  {
    *(.data .data.*)
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*) .init_array))
    __init_array_end = .;
  }
  __load_end = .;
  __file_length = HEADER_LENGTH + (__load_end - PREFIX_LENGTH);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  . = ALIGN(16);
  . = . + STACK_LENGTH;
  __stack_top = .;

  .far_header 0 (NOLOAD) : { *(.far_header) }
  __far_header_length = SIZEOF(.far_header);
  .far_buffer 0 (NOLOAD) : { *(.far_buffer) }
  __far_buffer_length = SIZEOF(.far_buffer);

  /* Paragraphs: the program's from the prefix's segment, and each far block's. */
  __program_paragraphs = __stack_top / 16;
  __header_paragraphs = (__far_header_length + 15) / 16;
  __buffer_paragraphs = (__far_buffer_length + 15) / 16;
  __extra_paragraphs = __program_paragraphs - PREFIX_LENGTH / 16
                       - (__load_end - PREFIX_LENGTH + 15) / 16;

  /* The ELF link adds empty tables for dynamic linking, which this program never has. */
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*)
                *(.got .got.plt .igot.plt .iplt .rel.dyn) }
}

ASSERT(__stack_top <= 0x10000, "code, data and stack exceed one 64 KB segment")
ASSERT(__file_length <= 46000, "the executable must end before the release's trailer at 46,000")
ASSERT(__init_array_end == __init_array_start, "static constructors are not run")
