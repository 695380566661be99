# Primitive assembly, dashes and line rendering under arbitrary call sequences.
harrow_fuzzer(primitives_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/primitives_fuzzer.cpp
  LIBS vgl_graphics)
target_include_directories(primitives_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/include)
# Instrument the library too, so the fuzzer sees its coverage and its faults.
target_compile_options(vgl_graphics PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
