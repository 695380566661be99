# Every parser of the model value layer on arbitrary text. The fuzzer needs the library
# instrumented for coverage, so it builds its own copy of the sources.
set(model_values_dir ${CMAKE_SOURCE_DIR}/models/interface)
get_target_property(model_values_sources harrow_model_values SOURCES)
list(TRANSFORM model_values_sources PREPEND ${model_values_dir}/)
add_library(harrow_model_values_fuzzing STATIC
  ${model_values_sources}
  ${CMAKE_SOURCE_DIR}/tests/models/sample_types.cpp)
target_include_directories(harrow_model_values_fuzzing PUBLIC
  ${model_values_dir} ${CMAKE_SOURCE_DIR}/tests/models)
target_link_libraries(harrow_model_values_fuzzing PUBLIC harrow_common)
target_compile_options(harrow_model_values_fuzzing PRIVATE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

harrow_fuzzer(models_values_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/models_values_fuzz.cpp
  LIBS harrow_model_values_fuzzing)
target_compile_definitions(models_values_fuzz PRIVATE
  MODELS_VALUES_DICTIONARY="${CMAKE_CURRENT_LIST_DIR}/models_values.dict")
