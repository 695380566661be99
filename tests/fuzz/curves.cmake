# Masks, scissors, hit tests and curves under arbitrary call sequences and values.
harrow_fuzzer(curves_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/curves_fuzzer.cpp
  LIBS vgl_graphics)
target_include_directories(curves_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/include)
target_compile_options(vgl_graphics PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
