# The MS-DOS build of velomar-install: the sources of the core's layers (read from their targets)
# and platform/dos/, the MS-DOS realisation of the platform interface, compiled by clang as
# 16-bit code for a 386 (-m16) without any library, and linked by GNU ld with the project's own
# linker script into an MZ executable, ${CMAKE_BINARY_DIR}/dos/VLINSTAL.EXE. It needs Debian's
# clang and binutils (scripts/setup-debian.sh installs them); without clang it is left out.
option(VELOMAR_DOS "Build the MS-DOS installer (needs clang and GNU ld)" ON)
if(NOT VELOMAR_DOS)
  return()
endif()
find_program(VELOMAR_DOS_CLANG NAMES clang++ clang++-14)
find_program(VELOMAR_DOS_LD NAMES ld.bfd ld)
find_program(VELOMAR_DOS_OBJCOPY NAMES objcopy)
if(NOT VELOMAR_DOS_CLANG OR NOT VELOMAR_DOS_LD OR NOT VELOMAR_DOS_OBJCOPY)
  message(STATUS "MS-DOS build left out: clang++, GNU ld and objcopy are needed")
  return()
endif()
execute_process(COMMAND ${VELOMAR_DOS_CLANG} -print-resource-dir
                OUTPUT_VARIABLE dos_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)

set(dos_dir ${CMAKE_CURRENT_LIST_DIR})
set(dos_out ${CMAKE_BINARY_DIR}/dos)
set(VELOMAR_DOS_EXE ${dos_out}/VLINSTAL.EXE)
file(MAKE_DIRECTORY ${dos_out}/objects)

# The same core as on the host, the sources of the layers that velomar_core groups, over the
# MS-DOS realisation in place of velomar_platform_host. The objects are linked in the order of
# their paths, so that the image does not follow the order of the lists.
set(dos_sources
  ${dos_dir}/bios.cpp
  ${dos_dir}/console_ownership.cpp
  ${dos_dir}/dos_main.cpp
  ${dos_dir}/dos_services.cpp
  ${dos_dir}/far_blocks.cpp
  ${dos_dir}/keyboard.cpp
  ${dos_dir}/real_mode.S
  ${dos_dir}/real_mode.cpp
  ${dos_dir}/runtime.cpp
  ${dos_dir}/video.cpp)
get_target_property(dos_core_layers velomar_core INTERFACE_LINK_LIBRARIES)
foreach(layer ${dos_core_layers})
  get_target_property(layer_sources ${layer} SOURCES)
  list(FILTER layer_sources INCLUDE REGEX "\\.cpp$")
  get_target_property(layer_dir ${layer} SOURCE_DIR)
  foreach(source ${layer_sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${layer_dir})
    list(APPEND dos_sources ${source})
  endforeach()
endforeach()
list(SORT dos_sources)

# Size first (the executable must stay under the release's trailer; arguments in registers), no
# unwinding, no thread-safe statics or atexit (nothing is destroyed), every function and datum in
# a section of its own so that the linker keeps only what is called.
set(dos_flags
  -m16 -march=i386 -Oz -mregparm=3 -ffreestanding -nostdinc -isystem ${dos_resource_dir}/include
  -isystem ${dos_dir}/include -I${CMAKE_SOURCE_DIR} -DVELOMAR_DOS
  -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections -Wall -Wextra)
set(dos_cxx_flags -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-use-cxa-atexit)

set(dos_objects)
foreach(source ${dos_sources})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" object_name ${relative})
  set(object ${dos_out}/objects/${object_name}.o)
  if(source MATCHES "\\.S$")
    set(language_flags)
  else()
    set(language_flags ${dos_cxx_flags})
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${VELOMAR_DOS_CLANG} ${dos_flags} ${language_flags} -MD -MF ${object}.d
            -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "MS-DOS: compiling ${relative}"
    VERBATIM)
  list(APPEND dos_objects ${object})
endforeach()

# GNU ld collects unused sections only when it writes ELF, so the image is linked as ELF and
# its loaded sections copied out as the bytes of the file.
add_custom_command(
  OUTPUT ${VELOMAR_DOS_EXE}
  COMMAND ${VELOMAR_DOS_LD} -m elf_i386 --gc-sections --no-check-sections --no-warn-rwx-segments -nostdlib
          -T ${dos_dir}/velomar_install.ld -Map ${dos_out}/VLINSTAL.MAP -o ${dos_out}/VLINSTAL.ELF
          ${dos_objects}
  COMMAND ${VELOMAR_DOS_OBJCOPY} -O binary ${dos_out}/VLINSTAL.ELF ${VELOMAR_DOS_EXE}
  DEPENDS ${dos_objects} ${dos_dir}/velomar_install.ld
  COMMENT "MS-DOS: linking VLINSTAL.EXE"
  VERBATIM)
add_custom_target(velomar_install_dos ALL DEPENDS ${VELOMAR_DOS_EXE})
