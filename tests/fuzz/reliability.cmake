# Byte formats read from outside: the preferences file, the program's command line, harrowSim's
# CSV input and an FMU's modelDescription.xml, and the control_panel fields a simulator writes
# between frames. Each has a seed corpus (tests/fuzz/corpus/<name>) and, where the format has
# keywords, a dictionary.
get_target_property(runtime_text_format_sources harrow_runtime_internal HARROW_TEXT_FORMAT_SOURCES)
add_library(harrow_runtime_text_fuzzing STATIC ${runtime_text_format_sources})
target_include_directories(harrow_runtime_text_fuzzing PUBLIC ${PROJECT_SOURCE_DIR}/runtime/internal)
target_link_libraries(harrow_runtime_text_fuzzing PUBLIC harrow_platform)
target_compile_options(harrow_runtime_text_fuzzing PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

harrow_fuzzer(fuzz_preferences
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/preferences_fuzz.cpp
  LIBS harrow_runtime_text_fuzzing
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/preferences
  DICT ${CMAKE_CURRENT_LIST_DIR}/preferences.dict)

harrow_fuzzer(fuzz_program_options
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_options_fuzz.cpp
  LIBS harrow_runtime_text_fuzzing
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/program_options
  DICT ${CMAKE_CURRENT_LIST_DIR}/program_options.dict)

add_library(harrowsim_csv_fuzzing STATIC ${PROJECT_SOURCE_DIR}/tools/harrowsim/csv.cpp)
target_include_directories(harrowsim_csv_fuzzing PUBLIC ${PROJECT_SOURCE_DIR}/tools/harrowsim)
target_compile_options(harrowsim_csv_fuzzing PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
harrow_fuzzer(fuzz_harrowsim_csv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harrowsim_csv_fuzz.cpp
  LIBS harrowsim_csv_fuzzing
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/harrowsim_csv
  DICT ${CMAKE_CURRENT_LIST_DIR}/harrowsim_csv.dict)

harrow_fuzzer(fuzz_control_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_panel_fuzz.cpp
  LIBS harrow_panel_plugin vgl_graphics_internal_plugin
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/control_panel)
target_compile_options(harrow_panel_plugin PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

add_library(harrowsim_state_fuzzing STATIC ${PROJECT_SOURCE_DIR}/tools/harrowsim/state_file.cpp)
target_include_directories(harrowsim_state_fuzzing PUBLIC ${PROJECT_SOURCE_DIR}/tools/harrowsim)
find_package(ZLIB REQUIRED)
target_link_libraries(harrowsim_state_fuzzing PUBLIC ZLIB::ZLIB harrow_fmi_headers)
target_compile_options(harrowsim_state_fuzzing PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
harrow_fuzzer(fuzz_harrowsim_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harrowsim_state_fuzz.cpp
  LIBS harrowsim_state_fuzzing
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/harrowsim_state)

find_package(pugixml REQUIRED)
add_library(harrowsim_description_fuzzing STATIC ${PROJECT_SOURCE_DIR}/tools/harrowsim/model_description.cpp
  ${PROJECT_SOURCE_DIR}/tools/harrowsim/value_parser.cpp)
target_include_directories(harrowsim_description_fuzzing PUBLIC ${PROJECT_SOURCE_DIR}/tools/harrowsim)
target_link_libraries(harrowsim_description_fuzzing PUBLIC pugixml::pugixml)
target_compile_options(harrowsim_description_fuzzing PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
harrow_fuzzer(fuzz_harrowsim_description
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harrowsim_description_fuzz.cpp
  LIBS harrowsim_description_fuzzing
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/harrowsim_description
  DICT ${CMAKE_CURRENT_LIST_DIR}/harrowsim_description.dict)
