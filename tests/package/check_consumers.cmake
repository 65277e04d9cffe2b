# Builds zelk as a static and as a shared library, installs each into its own
# prefix, and builds and runs a consumer against it with find_package; then
# builds the same consumer with zelk as an add_subdirectory. A cross build
# passes its toolchain file, the emulator that runs its programs and their
# suffix.
#   cmake -DZELK_SOURCE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=...
#         [-DTOOLCHAIN_FILE=... -DEMULATOR=... -DEXECUTABLE_SUFFIX=...] -P check_consumers.cmake

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

set(consumer_dir ${ZELK_SOURCE_DIR}/tests/package/consumer)
set(toolchain -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(TOOLCHAIN_FILE)
  list(APPEND toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
file(REMOVE_RECURSE ${WORK_DIR})

foreach(shared ON OFF)
  set(build ${WORK_DIR}/zelk-shared-${shared})
  set(prefix ${WORK_DIR}/prefix-shared-${shared})
  run(${CMAKE_COMMAND} -S ${ZELK_SOURCE_DIR} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=Release
      ${toolchain} -DBUILD_SHARED_LIBS=${shared}
      -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_EXAMPLES=OFF -DZELK_BUILD_BENCH=OFF
      -DZELK_BUILD_TOOLS=OFF -DZELK_BUILD_DOTNET=OFF)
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
  # A cross toolchain finds packages only below its roots: the prefix is one.
  set(find_root)
  if(TOOLCHAIN_FILE)
    set(find_root -DCMAKE_FIND_ROOT_PATH=${prefix})
  endif()
  run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${consumer_build} -G Ninja
      ${toolchain} -DCMAKE_PREFIX_PATH=${prefix} ${find_root})
  run(${CMAKE_COMMAND} --build ${consumer_build})
  # Windows looks for a program's DLLs beside it, where a tool ships them.
  file(GLOB dlls ${prefix}/bin/*.dll)
  if(dlls)
    file(COPY ${dlls} DESTINATION ${consumer_build})
  endif()
  run(${EMULATOR} ${consumer_build}/consumer${EXECUTABLE_SUFFIX})
endforeach()

set(subdir_build ${WORK_DIR}/consumer-subdirectory)
run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${subdir_build} -G Ninja
    ${toolchain} -DZELK_SOURCE_DIR=${ZELK_SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${subdir_build})
run(${EMULATOR} ${subdir_build}/consumer${EXECUTABLE_SUFFIX})
