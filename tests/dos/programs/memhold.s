# MEMHOLD.COM: takes memory away from the programs after it.
#
#   MEMHOLD n   stays resident holding all of its memory block (DOS gives a .COM program the
#               largest free block) but n KB, so that the largest free block left is about n KB;
#               a tail that starts with no digit is 0: it keeps the whole block.

.include "com.inc"

_start:
  mov si, 0x81
  call skip_blanks
  call get_decimal              # n
  shl cx, 6                     # KB to paragraphs
  mov dx, [0x02]                # the segment past the block
  mov ax, cs
  sub dx, ax                    # the block's paragraphs
  sub dx, cx
  jae 3f
  xor dx, dx
3:
  cmp dx, 0x20                  # the prefix and this code at least
  jae 4f
  mov dx, 0x20
4:
  mov ax, 0x3100
  int 0x21

.include "args.inc"
