# Runs fontgen again and compares its table with the one the build linked.
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${FONTGEN} --font ${FONT} --table ${WORK_DIR}/table.bin --pages ${WORK_DIR}/pages.raw
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fontgen failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/table.bin ${TABLE}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "a second run of fontgen wrote different bytes than ${TABLE}")
endif()
