#!/usr/bin/env bash
# Writes the 20 product files of a sample release into DIR, with the sizes of release 2208 and
# text-like contents (so that an archive packs them as it would the real product).
# With --dos, VL.EXE is a small MS-DOS program that says where the product would start, so that
# the keys the installer leaves for the command interpreter run something harmless.
set -euo pipefail
dos=0
if [ "${1:-}" = --dos ]; then dos=1; shift; fi
dir=${1:?usage: sample-product.sh [--dos] DIR}
mkdir -p "$dir"
names=(VL.EXE VLUTIL.EXE VL01.158 VL02.158 VL03.158 VL04.158 VL05.158 X00.EXE MCFILES.ZIP
       MCFILES.LST PCFILES.ZIP PCFILES.LST USA-EAST.COS VL-USA.TXT VL-EUR.TXT VL-AUS.TXT
       VL-LIC.TXT VLNET.168 VLHELP.TXT VLHELP.IDX)
sizes=(5744 47584 66240 10706 1003878 51152 242401 16607 118946 10010 531 124 28551 10856
       20908 11458 8899 25479 456690 1792)
for i in "${!names[@]}"; do
  { seq $((i * 7919)) 9999999 || true; } | head -c "${sizes[$i]}" >"$dir/${names[$i]}"
done
if [ "$dos" -eq 1 ]; then
  # A .COM image (MS-DOS loads a file without the MZ signature as one, whatever its name):
  # mov ah,9 / mov dx,010Ch / int 21h / mov ax,4C00h / int 21h, then the $-ended message.
  {
    printf '\xb4\x09\xba\x0c\x01\xcd\x21\xb8\x00\x4c\xcd\x21'
    printf 'Velomar 2208 would start here (sample product).\r\n$'
  } >"$dir/VL.EXE"
  truncate -s "${sizes[0]}" "$dir/VL.EXE"
fi
