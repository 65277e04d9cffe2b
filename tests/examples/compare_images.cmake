# Runs the example into OUTPUT (through EMULATOR, if the build has one) and
# compares each image that it writes with the file of the same name in
# REFERENCE, byte for byte.
#   cmake -DEXAMPLE=... -DOUTPUT=... -DREFERENCE=... [-DEMULATOR=...] -P compare_images.cmake

file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${EMULATOR} ${EXAMPLE} ${OUTPUT} OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXAMPLE} failed (${result})")
endif()
file(GLOB images RELATIVE ${OUTPUT} ${OUTPUT}/*.bin)
file(GLOB reference_images RELATIVE ${REFERENCE} ${REFERENCE}/*.bin)
list(SORT images)
list(SORT reference_images)
if(NOT images STREQUAL reference_images OR images STREQUAL "")
  message(FATAL_ERROR "images written: ${images}; in ${REFERENCE}: ${reference_images}")
endif()
foreach(image IN LISTS images)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${image} ${REFERENCE}/${image}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${image} differs from ${REFERENCE}/${image}")
  endif()
endforeach()
message(STATUS "the same bytes as ${REFERENCE}: ${images}")
