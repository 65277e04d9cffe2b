# Builds zelk as a static and as a shared library, installs each into its own
# prefix, and builds and runs a consumer against it with find_package; then
# builds the same consumer with zelk as an add_subdirectory.
#   cmake -DZELK_SOURCE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=... -P check_consumers.cmake

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

set(consumer_dir ${ZELK_SOURCE_DIR}/tests/package/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

foreach(shared ON OFF)
  set(build ${WORK_DIR}/zelk-shared-${shared})
  set(prefix ${WORK_DIR}/prefix-shared-${shared})
  run(${CMAKE_COMMAND} -S ${ZELK_SOURCE_DIR} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DBUILD_SHARED_LIBS=${shared}
      -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_EXAMPLES=OFF -DZELK_BUILD_BENCH=OFF)
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
  # Internals stay out of the installed headers.
  file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include ${prefix}/include/*)
  foreach(header ${installed_headers})
    if(NOT header MATCHES "^zelk/")
      message(FATAL_ERROR "unexpected installed header ${header}")
    endif()
  endforeach()
  set(consumer_build ${WORK_DIR}/consumer-shared-${shared})
  run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${consumer_build} -G Ninja
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${consumer_build})
  run(${consumer_build}/consumer)
endforeach()

set(subdir_build ${WORK_DIR}/consumer-subdirectory)
run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${subdir_build} -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DZELK_SOURCE_DIR=${ZELK_SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${subdir_build})
run(${subdir_build}/consumer)
