# Primitive assembly, dashes and line rendering under arbitrary call sequences.
harrow_fuzzer(primitives_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_fuzz.cpp
  LIBS vgl_graphics_internal)
# Instrument the library too, so the fuzzer sees its coverage and its faults.
target_compile_options(vgl_graphics PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
