# Character decoding and the font-table reader of the graphics library under arbitrary input.
harrow_fuzzer(font_tables_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_tables_fuzz.cpp
  LIBS vgl_graphics_internal)
