# Masks, scissors, hit tests and curves under arbitrary call sequences and values.
harrow_fuzzer(curves_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/curves_fuzz.cpp
  LIBS vgl_graphics_internal)
target_compile_options(vgl_graphics PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
