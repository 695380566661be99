# The text calls on arbitrary byte strings and code arrays: nothing may read or write past
# the 4097-code buffer, the 256-entry line table or the caller's input.
harrow_fuzzer(fuzz_text_calls
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_calls_fuzz.cpp
  LIBS vgl_text harrow_font_table)
target_include_directories(fuzz_text_calls PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/include)
# Instrument the text layer too, so the fuzzer sees its coverage and its faults, with the
# bounds of std::array and std::span checked.
target_compile_options(vgl_text PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
target_compile_definitions(vgl_text PRIVATE _GLIBCXX_ASSERTIONS)
target_compile_definitions(fuzz_text_calls PRIVATE _GLIBCXX_ASSERTIONS)
