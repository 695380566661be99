# The web server against a WebSocket and HTTP client of the same library (Boost.Beast), and
# the reader of the browsers' input messages. Threaded: also under the thread sanitizer.
find_package(Boost 1.74 REQUIRED)
harrow_test(serve_web_server_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_server_test.cpp ${CMAKE_CURRENT_LIST_DIR}/input_messages_test.cpp
  LIBS harrow_serve_server Boost::headers
  LABELS runtime tsan)
add_dependencies(harrow_tsan_tests serve_web_server_tests)
