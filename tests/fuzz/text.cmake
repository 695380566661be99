# The text calls on arbitrary byte strings and code arrays, drawn in a headless GL context:
# nothing may read or write past the 4097-code buffer, the 256-entry line table or the
# caller's input. The text layer and the character decoder are compiled into the fuzzer so
# that libFuzzer sees their branches and the sanitizers check their accesses; the bounds of
# std::array and std::span are checked as well.
set(HARROW_TEXT_FUZZ_SOURCES
  ${PROJECT_SOURCE_DIR}/text/src/layout/code_buffer.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/byte_decoding.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/string_measure.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/measure.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/line_table.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/line_split.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/line_break.cpp
  ${PROJECT_SOURCE_DIR}/text/src/layout/line_placement.cpp
  ${PROJECT_SOURCE_DIR}/text/src/glyphs/glyph_geometry.cpp
  ${PROJECT_SOURCE_DIR}/text/src/glyphs/glyph_drawing.cpp
  ${PROJECT_SOURCE_DIR}/text/src/glyphs/glyph_runs.cpp
  ${PROJECT_SOURCE_DIR}/text/src/writing/render_steps.cpp
  ${PROJECT_SOURCE_DIR}/text/src/writing/text_calls.cpp
  ${PROJECT_SOURCE_DIR}/text/src/writing/text_area.cpp
  # Replaces the library's copy of the decoder (the archive member is then not linked).
  ${PROJECT_SOURCE_DIR}/graphics/src/text_attributes/char_decoding.cpp)
# Every run draws (up to 4096 glyphs): a few thousand runs take seconds.
harrow_fuzzer(fuzz_text_calls
  RUNS 3000
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_calls_fuzz.cpp ${HARROW_TEXT_FUZZ_SOURCES}
  LIBS vgl_graphics harrow_font_table harrow_platform)
target_include_directories(fuzz_text_calls PRIVATE ${PROJECT_SOURCE_DIR}/text/src)
target_compile_definitions(fuzz_text_calls PRIVATE _GLIBCXX_ASSERTIONS)
