# velomar_com_programs(TARGET OUT_DIR SOURCE_DIR NAME...): the small MS-DOS programs of the tests
# and the benchmarks, .COM images assembled with binutils alone (as --32, ld --oformat binary at
# 100h) from SOURCE_DIR/name.s into OUT_DIR/NAME.COM, built by the target TARGET (part of ALL).
# They share the include files of tests/dos/programs: the .COM frame, text output, the command
# line, staying resident, the DOS call tracers' entries.
set(velomar_com_includes_dir ${CMAKE_CURRENT_LIST_DIR})
function(velomar_com_programs target out_dir source_dir)
  set(includes ${velomar_com_includes_dir}/com.inc ${velomar_com_includes_dir}/text.inc
      ${velomar_com_includes_dir}/args.inc ${velomar_com_includes_dir}/resident.inc
      ${velomar_com_includes_dir}/trace.inc)
  set(images)
  foreach(program ${ARGN})
    string(TOUPPER ${program} image)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${program}.o)
    add_custom_command(
      OUTPUT ${out_dir}/${image}.COM
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND as --32 -I ${velomar_com_includes_dir} -o ${object} ${source_dir}/${program}.s
      COMMAND ld -m elf_i386 --oformat binary -Ttext 0x100 -e _start -o ${out_dir}/${image}.COM
              ${object}
      DEPENDS ${source_dir}/${program}.s ${includes}
      COMMENT "Assembling ${image}.COM"
      VERBATIM)
    list(APPEND images ${out_dir}/${image}.COM)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${images})
endfunction()
