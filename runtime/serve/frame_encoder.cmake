# The frame encoder: the changed region of a frame, its lossless encoding and the message that
# carries it to a browser; and the updates that bring each viewer from its frame to the newest.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HARROW_SPNG REQUIRED IMPORTED_TARGET spng)
add_library(harrow_serve_encoder STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_updates.cpp)
set_target_properties(harrow_serve_encoder PROPERTIES POSITION_INDEPENDENT_CODE ON)
harrow_warnings(harrow_serve_encoder)
target_include_directories(harrow_serve_encoder PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(harrow_serve_encoder PRIVATE PkgConfig::HARROW_SPNG)
