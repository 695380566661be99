# Runs the include-boundary check on a clean miniature tree, then on copies that each add one
# crossing the wrong way, and fails unless the clean tree passes and every copy is refused
# with the rule it breaks.
cmake_minimum_required(VERSION 3.25)

function(write_clean_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/fonts/format/include/vgl/font_table.h "#include <cstdint>\n")
  file(WRITE ${root}/graphics/include/vgl/font.h "#include \"vgl/font_table.h\"\n")
  file(WRITE ${root}/graphics/internal/state/statemachine.h "#include \"vgl/font.h\"\n")
  file(WRITE ${root}/graphics/src/arcs/arc_internal.h "#include \"state/statemachine.h\"\n")
  file(WRITE ${root}/graphics/src/arcs/arcs.cpp "#include \"arcs/arc_internal.h\"\n")
  file(WRITE ${root}/text/include/vgl/text.h "#include \"vgl/font.h\"\n")
  file(WRITE ${root}/text/src/writing/steps.h "#include \"state/statemachine.h\"\n")
  file(WRITE ${root}/text/src/writing/steps.cpp "#include \"writing/steps.h\"\n#include \"vgl/text.h\"\n")
  file(WRITE ${root}/runtime/platform/src/x11_window.cpp "#include <X11/Xlib.h>\n#include <GL/glx.h>\n")
  file(WRITE ${root}/tests/support/tools/x_host.cpp "#include <X11/Xlib.h>\n#include <GL/glx.h>\n")
  file(WRITE ${root}/tests/graphics/arcs_test.cpp "#include \"state/statemachine.h\"\n")
  file(WRITE ${root}/tests/graphics/CMakeLists.txt "target_link_libraries(t PRIVATE vgl_graphics_internal)\n")
endfunction()

function(run_check root out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(clean ${WORK_DIR}/clean)
write_clean_tree(${clean})
run_check(${clean} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the clean tree was refused:\n${output}")
endif()

# case name | file to add | its content | words the refusal must contain
set(cases
  "test_includes_src|tests/graphics/bad_test.cpp|#include \"arcs/arc_internal.h\"|private src/ of graphics"
  "text_includes_graphics_src|text/src/writing/bad.cpp|#include \"arcs/arc_internal.h\"|private src/ of graphics"
  "src_by_path|panel/bad.cpp|#include \"../graphics/src/arcs/arc_internal.h\"|src/ folder by path"
  "graphics_includes_text|graphics/src/arcs/bad.cpp|#include \"vgl/text.h\"|graphics library includes a text header"
  "format_includes_graphics|fonts/format/include/vgl/bad.h|#include \"vgl/font.h\"|font-table format includes something outside it"
  "x11_outside_platform|runtime/src/drawing/bad.cpp|#include <X11/Xlib.h>|only the platform layer"
  "glx_outside_platform|panel/bad.cpp|#include <GL/glx.h>|only the platform layer"
  "egl_in_tests|tests/graphics/bad_test.cpp|#include <EGL/egl.h>|only the platform layer"
  "egl_in_test_support|tests/support/src/bad.cpp|#include <EGL/egl.h>|only the platform layer"
  "glx_in_tests|tests/plugin/bad_test.cpp|#include <GL/glx.h>|only the platform layer"
  "borrowed_include_paths|tests/text/CMakeLists.txt|target_include_directories(t PRIVATE $<TARGET_PROPERTY:vgl_text,INCLUDE_DIRECTORIES>)|borrows another target's include paths"
  "other_src_in_cmake|bench/support/CMakeLists.txt|target_include_directories(b PUBLIC \${PROJECT_SOURCE_DIR}/graphics/src)|names another area's src/ folder")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  list(GET fields 2 content)
  list(GET fields 3 expected)
  set(root ${WORK_DIR}/${name})
  write_clean_tree(${root})
  file(WRITE ${root}/${path} "${content}\n")
  run_check(${root} result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${name}: the check accepted ${path} (${content})")
  endif()
  # The message is wrapped to the terminal width: compare with the line breaks taken out.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
  string(FIND "${flat}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: refused, but not for \"${expected}\":\n${output}")
  endif()
  message(STATUS "${name}: refused as expected")
endforeach()
