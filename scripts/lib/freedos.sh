# shellcheck shell=bash
# A FreeDOS machine in QEMU over a host folder, for scripts/dos-demo.sh --freedos: the folder
# becomes the hard disk C: (32 MB: an MBR and one FAT16 partition at sector 63, as DOS's FDISK
# made them), and comes back from it when QEMU has ended, with what DOS did to it and the files'
# DOS dates. The tests do the same in C++ (tests/support/freedos_qemu.cpp).

# Whole cylinders of 16 heads and 63 sectors; the partition from sector 63 to the end.
freedos_cylinders=65
freedos_offset=$((63 * 512))

# freedos_make_disk IMAGE FOLDER: a fresh disk image holding the folder's files and folders.
freedos_make_disk() {
  local image=$1 folder=$2 sectors=$((freedos_cylinders * 16 * 63))
  rm -f "$image"
  truncate -s $((sectors * 512)) "$image"
  mkfs.fat --offset 63 -h 63 -g 16/63 -F 16 -n VELOMAR "$image" $(((sectors - 63) / 2)) >/dev/null
  # The partition entry: active, CHS 0/1/1 to 64/15/63, type 04h (FAT16 below 32 MB), from LBA
  # 63 for 65,457 sectors; then the MBR's signature.
  printf '\x80\x01\x01\x00\x04\x0f\x3f\x40\x3f\x00\x00\x00\xb1\xff\x00\x00' |
    dd of="$image" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
  if [ -n "$(ls -A "$folder")" ]; then
    MTOOLS_SKIP_CHECK=1 mcopy -s -m -D o -i "$image@@$freedos_offset" "$folder"/* ::/
  fi
}

# freedos_read_disk IMAGE FOLDER: the folder emptied and filled with what the disk holds.
freedos_read_disk() {
  local image=$1 folder=$2
  find "$folder" -mindepth 1 -delete
  MTOOLS_SKIP_CHECK=1 mcopy -s -m -n -i "$image@@$freedos_offset" '::*' "$folder/"
}

# freedos_boot_floppy FLOPPY COPY AUTOEXEC: a copy of the boot floppy whose AUTOEXEC.BAT holds
# the lines given (one argument, LF-separated; written with CR LF).
freedos_boot_floppy() {
  local floppy=$1 copy=$2 autoexec=$3
  cp "$floppy" "$copy"
  chmod u+w "$copy"
  printf '%s\n' "$autoexec" | sed 's/$/\r/' >"$copy.autoexec"
  mcopy -o -i "$copy" "$copy.autoexec" ::AUTOEXEC.BAT
  rm -f "$copy.autoexec"
}
