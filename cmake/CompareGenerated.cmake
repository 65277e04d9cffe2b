# Regenerates the files written from the declaration into WORK_DIR and
# compares each with the committed one under SOURCE_DIR; a difference fails
# with the diff and the command that brings the committed headers up to date.
#
#   cmake -DGENERATOR=... -DSOURCE_DIR=checkout -DWORK_DIR=... -P CompareGenerated.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
file(GLOB_RECURSE generated RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
set(stale "")
foreach(header IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${header} ${WORK_DIR}/${header}
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(NOT differs EQUAL 0)
    list(APPEND stale ${header})
    find_program(diff_program diff)
    if(diff_program)
      execute_process(COMMAND ${diff_program} -u ${SOURCE_DIR}/${header} ${WORK_DIR}/${header})
    endif()
  endif()
endforeach()
if(stale)
  string(REPLACE ";" ", " stale "${stale}")
  message(FATAL_ERROR "out of date with the declaration: ${stale}\n"
                      "regenerate: cmake --build --preset default --target zelk_regenerate_headers")
endif()
list(LENGTH generated count)
message(STATUS "${count} files match the declaration")
