# The frame encoder: changed regions, the PNG round trip (decoded with libspng again, as the
# encoder writes it) and the frame update message. The folder's tests all carry the tsan label,
# so the thread-sanitizer build builds this one too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HARROW_TEST_SPNG REQUIRED IMPORTED_TARGET spng)
harrow_test(serve_frame_encoder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_encoder_test.cpp
  LIBS harrow_serve_encoder PkgConfig::HARROW_TEST_SPNG
  LABELS runtime)
target_compile_definitions(serve_frame_encoder_tests PRIVATE
  HARROW_PANEL_PICTURE="${PROJECT_SOURCE_DIR}/docs/harrowPanel.png")
add_dependencies(harrow_tsan_tests serve_frame_encoder_tests)
