# The sources of the DOS harness (support/dos_session.h and its backends), which the test
# program, the power-cut figures and the memory benchmark are built with; each also needs
# host_files.cpp and screen_dump.cpp, and links velomar_dos_machine.
set(velomar_dos_harness_sources
  ${CMAKE_CURRENT_LIST_DIR}/dos_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_emulator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_program_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosbox_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosbox_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosbox_x_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freedos_backend.cpp)
