# Build helpers shared by every folder of harrow.

set(HARROW_WARNINGS -Wall -Wextra)

if(HARROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HARROW_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(harrow_warnings target)
  target_compile_options(${target} PRIVATE ${HARROW_WARNINGS})
endfunction()

# Shared libraries bind their own symbols to themselves, so two plug-ins that export the
# same names never call into each other.
function(harrow_shared_library target)
  add_library(${target} SHARED ${ARGN})
  harrow_warnings(${target})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES PREFIX "lib")
endfunction()

# One source, two builds: `name` is the program flavour, `name_plugin` the display plug-in
# flavour. The sources see HARROW_PLUGIN_BUILD as 0 or 1.
# PUBLIC_INCLUDES are seen by the library's users; an installed and exported library finds
# them under the prefix's include folder instead.
# PRIVATE_INCLUDES are seen by the library's own sources only (its src/ folder).
# INTERNAL_INCLUDES hold the area's internal interface: the library's sources see them, and
# so does whoever links the interface targets `name_internal` / `name_internal_plugin`
# (another area's library or a test that needs the internals), never a plain user of `name`.
# INTERNAL_LIBS are other areas' internal interfaces the library's sources and its own
# internal interface build on.
function(harrow_flavoured_library name)
  cmake_parse_arguments(ARG "" ""
    "SOURCES;PUBLIC_INCLUDES;PRIVATE_INCLUDES;INTERNAL_INCLUDES;PUBLIC_LIBS;PRIVATE_LIBS;INTERNAL_LIBS" ${ARGN})
  foreach(flavour IN ITEMS 0 1)
    if(flavour EQUAL 0)
      set(target ${name})
      set(internal ${name}_internal)
    else()
      set(target ${name}_plugin)
      set(internal ${name}_internal_plugin)
    endif()
    set(public_includes ${ARG_PUBLIC_INCLUDES})
    list(TRANSFORM public_includes REPLACE "^(.+)$" "$<BUILD_INTERFACE:\\1>")
    add_library(${target} STATIC ${ARG_SOURCES})
    harrow_warnings(${target})
    target_compile_definitions(${target} PUBLIC HARROW_PLUGIN_BUILD=${flavour})
    target_include_directories(${target}
      PUBLIC ${public_includes} $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
      PRIVATE ${ARG_PRIVATE_INCLUDES} ${ARG_INTERNAL_INCLUDES})
    foreach(kind IN ITEMS PUBLIC PRIVATE INTERNAL)
      set(${kind}_flavoured)
      foreach(lib IN LISTS ARG_${kind}_LIBS)
        if(flavour EQUAL 1 AND TARGET ${lib}_plugin)
          list(APPEND ${kind}_flavoured ${lib}_plugin)
        else()
          list(APPEND ${kind}_flavoured ${lib})
        endif()
      endforeach()
    endforeach()
    target_link_libraries(${target} PUBLIC ${PUBLIC_flavoured} PRIVATE ${PRIVATE_flavoured} ${INTERNAL_flavoured})
    if(ARG_INTERNAL_INCLUDES)
      add_library(${internal} INTERFACE)
      target_include_directories(${internal} INTERFACE ${ARG_INTERNAL_INCLUDES})
      target_link_libraries(${internal} INTERFACE ${target} ${INTERNAL_flavoured})
    endif()
  endforeach()
endfunction()

# Every test has a time limit, so that a test that hangs fails with its name instead of stalling
# the suite: HARROW_TEST_TIMEOUT seconds unless harrow_test is given a TIMEOUT of its own, both
# multiplied under the sanitizers, which run the same code several times slower. The limits are
# watchdogs far above a test's normal time; the tests' own waits end sooner, with a message.
set(HARROW_TEST_TIMEOUT 300 CACHE STRING "Default time limit of a test, in seconds (normal build)")
if(HARROW_SANITIZE OR HARROW_TSAN)
  set(HARROW_TEST_TIMEOUT_FACTOR 3)
else()
  set(HARROW_TEST_TIMEOUT_FACTOR 1)
endif()

# A GoogleTest program, registered with CTest test by test. LABELS: a list of labels, set on each
# discovered test by a script that runs after the discovery (the discovery's own PROPERTIES
# keep only the first element of a list); a folder adds more with its LABELS directory
# property. TIMEOUT: the time limit of each of its tests in seconds, for a program whose tests
# are known to be long (else HARROW_TEST_TIMEOUT). ENVIRONMENT:
# "NAME=value" entries set for each of its tests (GL tests set LP_NUM_THREADS=1); they are
# given through `env`, which carries any number of them.
function(harrow_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  harrow_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_ENVIRONMENT)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${HARROW_TEST_TIMEOUT})
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${HARROW_TEST_TIMEOUT_FACTOR}")
  set(properties "TIMEOUT ${timeout}")
  if(ARG_LABELS)
    string(APPEND properties " LABELS \"${ARG_LABELS}\"")
  endif()
  set(property_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${property_script}
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ${properties})\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_script})
endfunction()

# A libFuzzer target: built only in the fuzz preset and run by `make test` for a fixed
# number of runs.
set(HARROW_FUZZ_RUNS 20000 CACHE STRING "Runs per fuzz target in the test suite")
# CORPUS: a folder of seed inputs (read, never written: new inputs go to a folder in the build
# tree); DICT: a libFuzzer dictionary of the format's keywords.
function(harrow_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(harrow_fuzzers ${name})
  set(extra)
  if(ARG_DICT)
    list(APPEND extra -dict=${ARG_DICT})
  endif()
  if(ARG_CORPUS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${work})
    list(APPEND extra ${work} ${ARG_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -runs=${HARROW_FUZZ_RUNS} -seed=1 ${extra})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

function(harrow_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  harrow_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

if(HARROW_BUILD_TESTS AND NOT HARROW_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(HARROW_BUILD_BENCH AND NOT HARROW_FUZZ AND NOT HARROW_SANITIZE AND NOT HARROW_TSAN)
  find_package(benchmark REQUIRED)
endif()

# Adds the listed sub-folders of the current folder and stops the configuration when a
# sub-folder with a CMakeLists.txt is not in the list, so that no folder of tests or
# benchmarks is ever skipped without anyone noticing. IGNORE names folders built elsewhere.
function(harrow_add_listed_subdirectories)
  cmake_parse_arguments(ARG "" "" "FOLDERS;IGNORE" ${ARGN})
  foreach(folder IN LISTS ARG_FOLDERS)
    add_subdirectory(${folder})
  endforeach()
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(file IN LISTS present)
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT folder IN_LIST ARG_FOLDERS AND NOT folder IN_LIST ARG_IGNORE)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} has a CMakeLists.txt but is not listed in "
                          "${CMAKE_CURRENT_LIST_FILE}: add it to the list")
    endif()
  endforeach()
endfunction()

# Includes the listed `.cmake` files of the current folder and stops the configuration when
# another `.cmake` file lies there unlisted.
function(harrow_include_listed_files)
  foreach(name IN LISTS ARGN)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${name}.cmake)
  endforeach()
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(file IN LISTS present)
    get_filename_component(name ${file} NAME_WE)
    if(NOT name IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is not listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()

# A static library installed for other programs, in the export set of the `harrow` CMake package.
# An installation made with stripping (cmake --install --strip, the Debian package) drops its
# debug information as it does the programs': CMake's own stripping leaves archives alone.
function(harrow_install_archive target)
  install(TARGETS ${target} EXPORT harrowTargets)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(archive \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${archive}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"cannot strip \${archive}\")
      endif()
    endif()")
endfunction()

# Debian's python3: the campaign runner and the Python tests need its python3-* packages, which
# another python3 first on PATH (a pyenv one, say) lacks.
find_program(HARROW_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT HARROW_PYTHON)
  find_program(HARROW_PYTHON NAMES python3 REQUIRED)
endif()

# The pytest files of this folder as one CTest test: headless, one rasteriser thread, no byte code
# written into the tree, its files under the build folder. LABEL and TIMEOUT (seconds) as CTest
# has them; ARGS: the options of the folder's conftest.py, then the test files.
function(harrow_pytest name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "ARGS" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${HARROW_PYTHON} -m pytest -p no:cacheprovider -q -ra
            --basetemp=${CMAKE_CURRENT_BINARY_DIR}/${name} ${ARG_ARGS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "LP_NUM_THREADS=1;HARROW_HEADLESS=1;PYTHONDONTWRITEBYTECODE=1")
endfunction()
