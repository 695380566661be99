# Character decoding and the font-table reader of the graphics library under arbitrary input.
harrow_fuzzer(font_tables_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_tables_fuzzer.cpp
  LIBS vgl_graphics)
