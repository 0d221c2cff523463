# The small MS-DOS programs of the tools, the tests and the benchmarks, assembled with binutils
# alone (as --32, ld --oformat binary) from SOURCE_DIR/name.s into OUT_DIR, built by the target
# TARGET (part of ALL):
#   velomar_com_programs(TARGET OUT_DIR SOURCE_DIR NAME...)  .COM images, NAME.COM (com.inc)
#   velomar_exe_programs(TARGET OUT_DIR SOURCE_DIR NAME...)  MZ programs, NAME.EXE (exe.inc)
# They share the include files here: the two program frames, text output, the command line,
# staying resident; SOURCE_DIR may hold include files of its own (*.inc), found as well.
set(velomar_dos_includes_dir ${CMAKE_CURRENT_LIST_DIR})

# The program's image is linked at origin: 100h for a .COM image; 0E0h for an MZ program, whose
# 32-byte header comes first, so that its load module starts at 100h as a .COM image does.
function(velomar_dos_programs target out_dir source_dir extension origin)
  file(GLOB includes ${velomar_dos_includes_dir}/*.inc ${source_dir}/*.inc)
  set(images)
  foreach(program ${ARGN})
    string(TOUPPER ${program} image)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${program}.o)
    add_custom_command(
      OUTPUT ${out_dir}/${image}.${extension}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND as --32 -I ${velomar_dos_includes_dir} -I ${source_dir} -o ${object}
              ${source_dir}/${program}.s
      COMMAND ld -m elf_i386 --oformat binary -Ttext ${origin} -e _start
              -o ${out_dir}/${image}.${extension} ${object}
      DEPENDS ${source_dir}/${program}.s ${includes}
      COMMENT "Assembling ${image}.${extension}"
      VERBATIM)
    list(APPEND images ${out_dir}/${image}.${extension})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${images})
endfunction()

function(velomar_com_programs target out_dir source_dir)
  velomar_dos_programs(${target} ${out_dir} ${source_dir} COM 0x100 ${ARGN})
endfunction()

function(velomar_exe_programs target out_dir source_dir)
  velomar_dos_programs(${target} ${out_dir} ${source_dir} EXE 0xE0 ${ARGN})
endfunction()
