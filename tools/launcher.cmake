# The host launcher: the executable part of a host release. Built with fixed flags of its own (no
# sanitizers, no debug information, stripped) so that its layout does not follow the build type,
# then embedded into velomar-release as the default executable part.
add_executable(velomar-launcher ${CMAKE_CURRENT_SOURCE_DIR}/launcher/launcher.c)
set_target_properties(velomar-launcher PROPERTIES
  COMPILE_OPTIONS "-O2;-Wall;-Wextra"
  LINK_OPTIONS "-s")

set(launcher_image ${CMAKE_CURRENT_BINARY_DIR}/launcher_image.cpp)
add_custom_command(OUTPUT ${launcher_image}
  COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:velomar-launcher> -DOUTPUT=${launcher_image}
          -DNAME=kLauncherImage -DHEADER=launcher/launcher_image.h
          -DCHECKS=${CMAKE_CURRENT_SOURCE_DIR}/launcher/launcher_checks.in
          -P ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
  DEPENDS velomar-launcher ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
          ${CMAKE_CURRENT_SOURCE_DIR}/launcher/launcher_checks.in
  COMMENT "Embedding the host launcher into velomar-release")
target_sources(velomar-release PRIVATE ${launcher_image})
