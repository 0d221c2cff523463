# The DOS machines that the tests, the benchmarks and the scripts run (tools/dos_machine): an
# emulator as a child process, and the FreeDOS machine in QEMU, its disk images, its QMP client and
# its run loop; velomar-freedos is that machine as a command for the scripts. Not installed: it
# serves the demos, the benchmarks and the tests, and builds without them.
add_library(velomar_dos_machine STATIC
  dos_machine/emulator_process.cpp
  dos_machine/fat_check.cpp
  dos_machine/fat_disk.cpp
  dos_machine/freedos_machine.cpp
  dos_machine/guest_screen.cpp
  dos_machine/host_programs.cpp
  dos_machine/machine_files.cpp
  dos_machine/qmp_client.cpp)
target_include_directories(velomar_dos_machine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velomar_dos_machine PUBLIC velomar_sample)

add_executable(velomar-freedos dos_machine/freedos_command.cpp)
target_link_libraries(velomar-freedos PRIVATE velomar_dos_machine)
