# Tests of the model plug-ins as a simulator uses them: the libraries are loaded with dlopen
# from their build paths, never linked.
set(model_plugin_paths
  GYREX_LIBRARY="$<TARGET_FILE:Gyrex__Gyrex>"
  FUSION_LIBRARY="$<TARGET_FILE:FUSION__probe>")

harrow_test(model_plugin_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rate_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fusion_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_interface_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mapping_tables_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/two_libraries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_exports_test.cpp
  LIBS harrowsim_model_loader harrow_common harrow_test_symbols
  LABELS models)
target_include_directories(model_plugin_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/models/rate ${PROJECT_SOURCE_DIR}/models/fusion)
target_link_libraries(model_plugin_tests PRIVATE harrow_model_values_headers)
target_compile_definitions(model_plugin_tests PRIVATE ${model_plugin_paths}
  MAPPING_LISTINGS="${CMAKE_CURRENT_LIST_DIR}/listings")
add_dependencies(model_plugin_tests Gyrex__Gyrex FUSION__probe)
