# Writes the gzipped manual page of one program from its --help text (help2man), run as
#   cmake -DHELP2MAN=... -DPROGRAM=... -DNAME=... -DVERSION=... -DSTAGE=... -DOUTPUT=...
#         [-DPYTHON_PACKAGE=... -DPYTHON_DIR=...] [-DFORBIDDEN_BUILD=dir -DFORBIDDEN_SOURCE=dir]
#         [-DCOMMANDS=a,b,c] -P man_page.cmake
#
# COMMANDS: the program's commands, whose own --help texts (`PROGRAM a --help`) the page holds in
# a section COMMANDS, since the program's --help only names them.
#
# The programs print the folders they look in, found from their own place. Run from the build
# tree they would name it, so each is copied into STAGE/bin first (a folder laid out as an
# installed prefix, with the Python package linked at STAGE/PYTHON_DIR) and the stage's path is
# written as PREFIX in the page.
foreach(variable IN ITEMS HELP2MAN PROGRAM NAME VERSION STAGE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake: ${variable} is not given")
  endif()
endforeach()

get_filename_component(program_name ${PROGRAM} NAME)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/bin)
file(COPY ${PROGRAM} DESTINATION ${STAGE}/bin USE_SOURCE_PERMISSIONS)
if(DEFINED PYTHON_PACKAGE)
  get_filename_component(python_parent ${STAGE}/${PYTHON_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${python_parent})
  file(CREATE_LINK ${PYTHON_PACKAGE} ${STAGE}/${PYTHON_DIR} SYMBOLIC)
endif()

# The commands' own help texts, as preformatted roff for help2man to include.
set(include_arguments)
if(DEFINED COMMANDS)
  string(REPLACE "," ";" commands "${COMMANDS}")
  set(section "[COMMANDS]\n")
  foreach(command IN LISTS commands)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 COLUMNS=80
              ${STAGE}/bin/${program_name} ${command} --help
      OUTPUT_VARIABLE text
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${program_name} ${command} --help failed (${status})")
    endif()
    # roff: a backslash is written \e, and a line that starts with a dot or a quote is escaped.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND section ".SS \"${command}\"\n.nf\n${text}.fi\n")
  endforeach()
  file(WRITE ${STAGE}/commands.h2m "${section}")
  set(include_arguments --include=${STAGE}/commands.h2m)
endif()

# No variable of the caller's environment changes the text: the look-up folders of harrowSim
# come after $HARROW_MODELS, a panel asked for no display. Python's help is laid out for very
# wide lines, so that no path is broken at a "-" or "/" before it is replaced (help2man fills
# the paragraphs again).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=HARROW_MODELS HARROW_HEADLESS=1
          PYTHONDONTWRITEBYTECODE=1 COLUMNS=10000
          ${HELP2MAN} --no-info --no-discard-stderr --version-string=${VERSION} --name=${NAME}
          ${include_arguments}
          ${STAGE}/bin/${program_name}
  OUTPUT_VARIABLE page
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man ${program_name} failed (${status}):\n${errors}")
endif()

# A path as it stands in the page: help2man writes each "-" as "\-".
function(in_page path result)
  string(REPLACE "-" "\\-" escaped "${path}")
  set(${result} "${escaped}" PARENT_SCOPE)
endfunction()

get_filename_component(stage_real ${STAGE} REALPATH)
foreach(stage IN ITEMS ${stage_real} ${STAGE})
  in_page(${stage} escaped)
  string(REPLACE "${escaped}" "PREFIX" page "${page}")
  string(REPLACE "${stage}" "PREFIX" page "${page}")
endforeach()
# Neither tree may show through (the build's and the source's folders).
foreach(folder IN ITEMS ${FORBIDDEN_BUILD} ${FORBIDDEN_SOURCE})
  in_page(${folder} escaped)
  foreach(form IN ITEMS "${folder}" "${escaped}")
    string(FIND "${page}" "${form}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "The manual page of ${program_name} names ${folder}:\n${page}")
    endif()
  endforeach()
endforeach()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" page_file ${OUTPUT})
file(WRITE ${page_file} "${page}")
# -n: no name or time stamp in the archive, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf ${page_file} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${page_file} failed")
endif()
file(REMOVE_RECURSE ${STAGE})
