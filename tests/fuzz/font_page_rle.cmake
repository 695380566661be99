# The page decoder under arbitrary input; the format library is instrumented too, so that
# libFuzzer sees its branches.
harrow_fuzzer(font_page_rle_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_page_rle_fuzz.cpp
  LIBS harrow_font_format)
target_compile_options(harrow_font_format PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
