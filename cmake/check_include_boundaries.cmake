# Include-boundary check: fails when an #include or a CMake include path crosses a boundary
# the wrong way. Run with `cmake -DROOT=<source tree> -P check_include_boundaries.cmake`.
#
#  1. An area's src/ folder is private: only files of the folder that holds that src/ (its
#     area) include the headers in it. Other areas and the tests use the area's public
#     include/ folder or its named internal interface (internal/).
#  2. The graphics library never includes the text library's headers (text builds on
#     graphics, not the other way round).
#  3. The font-table format (fonts/format) includes nothing of harrow's but itself.
#  4. Only the platform layer (runtime/platform) includes X11, GLX or EGL headers; the shared
#     test tooling (tests/support), which plays the window manager, the user and a simulator
#     with an X connection and GLX context of its own against a real X server, may include X11
#     and GLX headers too.
#  5. No CMake file borrows another target's include paths
#     ($<TARGET_PROPERTY:...,INCLUDE_DIRECTORIES>) or names another area's src/ folder.
#
# Prints every violation as "<file>: <rule>: <include>" and exits with an error if there is one.

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_include_boundaries.cmake")
endif()
set(kAreas common fonts graphics text runtime panel plugin models fmi tools tests bench)

set(sources)
foreach(area IN LISTS kAreas)
  if(IS_DIRECTORY ${ROOT}/${area})
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ROOT}
         ${ROOT}/${area}/*.h ${ROOT}/${area}/*.hpp ${ROOT}/${area}/*.cpp ${ROOT}/${area}/*.c
         ${ROOT}/${area}/*.in)
    list(APPEND sources ${found})
  endif()
endforeach()

# Header names (as written in an #include) of every private src/ folder, with the folder that
# owns it, and of the text library.
set(private_names)
set(text_names)
foreach(file IN LISTS sources)
  if(file MATCHES "^(.*)/src/(.*\\.h(pp)?)$")
    list(APPEND private_names "${CMAKE_MATCH_2}")
    set(owner_of_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
  endif()
  if(file MATCHES "^text/(include|internal|src)/(.*\\.h)$")
    list(APPEND text_names "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(violations)
foreach(file IN LISTS sources)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(directory ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    if(name MATCHES "(^|/)src/")
      list(APPEND violations "${file}: includes a src/ folder by path: ${name}")
    endif()
    # An include next to the including file is that file's own business.
    if(quoted STREQUAL "\"" AND EXISTS ${ROOT}/${directory}/${name})
      if(NOT file MATCHES "^fonts/format/" OR NOT name MATCHES "\\.\\.")
        continue()
      endif()
    endif()
    # 1. another area's src/
    if(name IN_LIST private_names)
      set(owner ${owner_of_${name}})
      string(LENGTH "${owner}/" owner_length)
      string(SUBSTRING "${file}" 0 ${owner_length} file_head)
      if(NOT file_head STREQUAL "${owner}/")
        list(APPEND violations "${file}: includes the private src/ of ${owner}: ${name}")
      endif()
    endif()
    # 2. graphics including text
    if(file MATCHES "^graphics/" AND name IN_LIST text_names)
      list(APPEND violations "${file}: the graphics library includes a text header: ${name}")
    endif()
    # 3. the font-table format is a leaf
    if(file MATCHES "^fonts/format/" AND quoted STREQUAL "\"")
      if(NOT EXISTS ${ROOT}/fonts/format/include/${name} AND NOT EXISTS ${ROOT}/${directory}/${name})
        list(APPEND violations "${file}: the font-table format includes something outside it: ${name}")
      elseif(name MATCHES "\\.\\.")
        list(APPEND violations "${file}: the font-table format includes something outside it: ${name}")
      endif()
    endif()
    # 4. window-system and GL-context headers
    if(name MATCHES "^(X11/|GL/glx|EGL/)" AND NOT file MATCHES "^runtime/platform/"
       AND NOT (name MATCHES "^(X11/|GL/glx)" AND file MATCHES "^tests/support/"))
      list(APPEND violations "${file}: only the platform layer includes X11, GLX or EGL headers: ${name}")
    endif()
  endforeach()
endforeach()

# 5. CMake files
# The top folder's own files only: build folders below it hold generated CMake files.
file(GLOB cmake_files LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/CMakeLists.txt ${ROOT}/cmake/*.cmake)
foreach(area IN LISTS kAreas)
  if(IS_DIRECTORY ${ROOT}/${area})
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ROOT}
         ${ROOT}/${area}/CMakeLists.txt ${ROOT}/${area}/*.cmake)
    list(APPEND cmake_files ${found})
  endif()
endforeach()
foreach(file IN LISTS cmake_files)
  # The check itself and its cases spell out the crossings they look for.
  if(file STREQUAL "cmake/check_include_boundaries.cmake" OR file MATCHES "^tests/cmake/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#")
      continue()
    endif()
    if(line MATCHES "TARGET_PROPERTY:[^,>]*,(INTERFACE_)?INCLUDE_DIRECTORIES")
      list(APPEND violations "${file}: borrows another target's include paths: ${line}")
    endif()
    if(line MATCHES "(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)}/([^ )]*/)?src([/ )]|$)")
      list(APPEND violations "${file}: names another area's src/ folder: ${line}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n" listing "${violations}")
  message(FATAL_ERROR "${count} include-boundary violation(s):\n${listing}")
endif()
list(LENGTH sources source_count)
message(STATUS "include boundaries: ${source_count} files checked, no violation")
