# The HTTP and WebSocket server and the reader of the browsers' input messages.
# Boost.Beast over Asio, chosen over CivetWeb and libwebsockets: round trips on loopback are
# alike (bench/runtime/web_server_bench, web_library_spike_bench), and Beast is header-only (no
# library loaded into a host's process with the plug-in or the FMU), runs every connection on
# our one thread with our own per-viewer slot (CivetWeb writes block a thread per connection),
# and has the limits and controls the server needs: a message size limit, close codes with a
# reason, an acceptor bound to port 0 that reports its port, and a stop from another thread.
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
add_library(harrow_serve_server STATIC web_server.cpp input_messages.cpp serve_address.cpp viewer_page.cpp)
harrow_warnings(harrow_serve_server)
set_target_properties(harrow_serve_server PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(harrow_serve_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(harrow_serve_server PUBLIC harrow_serve_encoder Threads::Threads PRIVATE Boost::headers)
