# The web server against a WebSocket and HTTP client of the same library (Boost.Beast), and
# the reader of the browsers' input messages. Threaded: also under the thread sanitizer.
find_package(Boost 1.74 REQUIRED)
harrow_test(serve_web_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_server_test.cpp ${CMAKE_CURRENT_LIST_DIR}/input_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serve_address_test.cpp
  LIBS harrow_serve_server Boost::headers
  LABELS runtime tsan)
add_dependencies(harrow_tsan_tests serve_web_server_tests)

# The test panel served on a headless drawable and watched by a WebSocket client.
harrow_test(serve_panel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/served_panel_test.cpp
  LIBS runtime_test_panel harrow_runtime_internal harrow_platform harrow_serve_server harrow_test_helpers
    Boost::headers
    PkgConfig::HARROW_TEST_SPNG
  LABELS runtime gl tsan
  ENVIRONMENT LP_NUM_THREADS=1)
add_dependencies(harrow_tsan_tests serve_panel_tests)
