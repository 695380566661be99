# Writes a copy of an FMU archive whose binaries carry no debug information or symbol table
# (the exports stay), for installations made with stripping (cmake --install --strip, CPack):
#   cmake -DARCHIVE=in.fmu -DOUTPUT=out.fmu -DSTRIP=strip -DWORK=dir -P strip_fmu.cmake
foreach(variable IN ITEMS ARCHIVE OUTPUT STRIP WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "strip_fmu.cmake: ${variable} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ARCHIVE}")
endif()
file(GLOB_RECURSE binaries ${WORK}/binaries/*.so)
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${binary} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
file(GLOB entries RELATIVE ${WORK} ${WORK}/*)
list(SORT entries)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${entries}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot pack ${OUTPUT}")
endif()
file(REMOVE_RECURSE ${WORK})
