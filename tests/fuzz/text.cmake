# The text calls on arbitrary byte strings and code arrays: nothing may read or write past
# the 4097-code buffer, the 256-entry line table or the caller's input.
harrow_fuzzer(text_calls_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_calls_fuzz.cpp
  LIBS vgl_text_internal harrow_font_table)
# Instrument the text layer too, so the fuzzer sees its coverage and its faults, with the
# bounds of std::array and std::span checked.
target_compile_options(vgl_text PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
target_compile_definitions(vgl_text PRIVATE _GLIBCXX_ASSERTIONS)
target_compile_definitions(text_calls_fuzz PRIVATE _GLIBCXX_ASSERTIONS)
