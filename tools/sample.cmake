# The sample release: velomar_sample makes its product files, builds it with velomar-release and
# zips and stamps its archive; velomar-sample is the command of the scripts, beside
# velomar-release in the build tree, where it runs that one. Not installed: it serves the demos,
# the browser page, the benchmarks and the tests.
add_library(velomar_sample STATIC
  sample/process_run.cpp
  sample/sample_product.cpp
  sample/sample_release.cpp)
target_include_directories(velomar_sample PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velomar_sample PUBLIC velomar_core velomar_platform_host)

add_executable(velomar-sample sample/main.cpp)
target_link_libraries(velomar-sample PRIVATE velomar_sample)
add_dependencies(velomar-sample velomar-release)
