# terminal_probe: a test-only program for the terminal tests. It draws a fixed screen through the
# crt unit and the video cells, then shows the key codes it reads, on the real front end.
add_executable(terminal_probe ${CMAKE_CURRENT_SOURCE_DIR}/terminal_probe/terminal_probe.cpp)
target_link_libraries(terminal_probe PRIVATE velomar_core velomar_platform_host)

# The terminal tests run the probe: build it with them. The test program is defined after this
# folder, so the dependency is added once the whole tree has been read.
function(velomar_probe_for_tests)
  if(TARGET velomar_tests)
    add_dependencies(velomar_tests terminal_probe)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velomar_probe_for_tests)
