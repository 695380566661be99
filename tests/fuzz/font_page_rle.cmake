# The page decoder under arbitrary input. The format library's sources are compiled into the
# fuzzer itself, instrumented, so that libFuzzer sees their branches; the library's own build
# stays uninstrumented for the font-table generator.
get_target_property(font_format_dir harrow_font_format SOURCE_DIR)
get_target_property(font_format_sources harrow_font_format SOURCES)
list(TRANSFORM font_format_sources PREPEND ${font_format_dir}/)
harrow_fuzzer(font_page_rle_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_page_rle_fuzz.cpp ${font_format_sources}
  LIBS harrow_font_format)
