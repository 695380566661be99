# The reader of the browsers' pointer messages (runtime/serve) on arbitrary bytes, built here
# from its source so that it is instrumented; seeds are one message of each kind.
harrow_fuzzer(serve_input_messages_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serve_input_messages_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/runtime/serve/input_messages.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/serve_input_messages
  DICT ${CMAKE_CURRENT_LIST_DIR}/serve_input_messages.dict)
target_include_directories(serve_input_messages_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/runtime/serve)
