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

# The product's VL.EXE, a small MS-DOS program (sample/dos/vl.s), embedded into velomar_sample.
include(${CMAKE_CURRENT_SOURCE_DIR}/dos_programs/dos_programs.cmake)
set(sample_dos ${CMAKE_CURRENT_BINARY_DIR}/sample)
velomar_exe_programs(sample_dos_programs ${sample_dos} ${CMAKE_CURRENT_SOURCE_DIR}/sample/dos vl)
set(sample_vl_image ${CMAKE_CURRENT_BINARY_DIR}/sample_vl_image.cpp)
add_custom_command(OUTPUT ${sample_vl_image}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${sample_dos}/VL.EXE -DOUTPUT=${sample_vl_image}
          -DNAME=kSampleVlImage -DHEADER=sample/sample_vl_image.h
          -DCHECKS=${CMAKE_CURRENT_SOURCE_DIR}/sample/dos/vl_checks.in
          -P ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
  DEPENDS ${sample_dos}/VL.EXE ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
          ${CMAKE_CURRENT_SOURCE_DIR}/sample/dos/vl_checks.in
  COMMENT "Embedding the sample product's VL.EXE into velomar-sample")
target_sources(velomar_sample PRIVATE ${sample_vl_image})
add_dependencies(velomar_sample sample_dos_programs)

add_executable(velomar-sample sample/main.cpp)
target_link_libraries(velomar-sample PRIVATE velomar_sample)
add_dependencies(velomar-sample velomar-release)
