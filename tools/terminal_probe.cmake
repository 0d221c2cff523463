# terminal_probe: a test-only program for the terminal tests. It draws a fixed screen through the
# crt unit and the video cells, then shows the key codes it reads, on the real front end.
add_executable(terminal_probe ${CMAKE_CURRENT_SOURCE_DIR}/terminal_probe/terminal_probe.cpp)
target_link_libraries(terminal_probe PRIVATE velomar_core velomar_platform_host)
