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
      -DZELK_BUILD_TOOLS=OFF -DZELK_BUILD_DOTNET=OFF -DZELK_BUILD_WEB=OFF)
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

  # A C program built as the pkg-config file tells, as C99 and as C11, with no
  # build system of zelk's. The licence is installed beside the library.
  if(NOT TOOLCHAIN_FILE)
    if(NOT EXISTS ${prefix}/share/doc/zelk/LICENSE)
      message(FATAL_ERROR "no licence installed in ${prefix}/share/doc/zelk")
    endif()
    file(GLOB_RECURSE pc_files ${prefix}/*/zelk.pc)
    list(LENGTH pc_files pc_count)
    if(NOT pc_count EQUAL 1)
      message(FATAL_ERROR "zelk.pc installed ${pc_count} times: ${pc_files}")
    endif()
    get_filename_component(pc_dir ${pc_files} DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    set(static)
    if(NOT shared)
      set(static --static)
    endif()
    execute_process(COMMAND pkg-config ${static} --cflags --libs zelk OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(standard c99 c11)
      set(program ${WORK_DIR}/check_image-${standard}-shared-${shared})
      run(cc -std=${standard} -Wall -Wextra -Wpedantic -Werror ${ZELK_SOURCE_DIR}/examples/check_image.c
          -o ${program} ${flags})
    endforeach()
    set(blank ${WORK_DIR}/blank-user.bin)
    execute_process(COMMAND truncate -s 244016 ${blank} COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
    file(GLOB_RECURSE shared_libraries ${prefix}/*/libzelk.so)
    foreach(library ${shared_libraries})
      get_filename_component(library_dir ${library} DIRECTORY)
      set(ENV{LD_LIBRARY_PATH} ${library_dir})
    endforeach()
    # A blank image has errors to report: the program's status says so.
    execute_process(COMMAND ${program} ${blank} RESULT_VARIABLE status OUTPUT_VARIABLE out)
    if(NOT status EQUAL 1 OR NOT out MATCHES "error: [a-z-]+: .*\n[0-9]+ findings?\n$")
      message(FATAL_ERROR "check_image on a blank image: status ${status}, output:\n${out}")
    endif()
    unset(ENV{LD_LIBRARY_PATH})
  endif()
endforeach()

set(subdir_build ${WORK_DIR}/consumer-subdirectory)
run(${CMAKE_COMMAND} -S ${consumer_dir} -B ${subdir_build} -G Ninja
    ${toolchain} -DZELK_SOURCE_DIR=${ZELK_SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${subdir_build})
run(${EMULATOR} ${subdir_build}/consumer${EXECUTABLE_SUFFIX})

# An embedding project's install takes nothing of zelk's unless it asks for it.
set(subdir_prefix ${WORK_DIR}/prefix-subdirectory)
run(${CMAKE_COMMAND} --install ${subdir_build} --prefix ${subdir_prefix})
file(GLOB_RECURSE subdir_installed ${subdir_prefix}/*)
if(subdir_installed)
  message(FATAL_ERROR "add_subdirectory(zelk) installed: ${subdir_installed}")
endif()
