# The HTTP and WebSocket server (Boost.Beast over Asio, header-only) and the reader of the
# browsers' input messages.
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
add_library(harrow_serve_server STATIC web_server.cpp input_messages.cpp)
harrow_warnings(harrow_serve_server)
set_target_properties(harrow_serve_server PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(harrow_serve_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(harrow_serve_server PUBLIC Threads::Threads PRIVATE Boost::headers)
