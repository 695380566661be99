# The page decoder is built into the fuzzer itself so that libFuzzer sees its branches.
harrow_fuzzer(fuzz_font_page_rle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_page_rle_fuzz.cpp
          ${PROJECT_SOURCE_DIR}/fonts/src/page_rle.cpp
  LIBS harrow_font_format)
target_include_directories(fuzz_font_page_rle PRIVATE ${PROJECT_SOURCE_DIR}/fonts/include)
