# Compiles the two example tools against ZelkLib.dll alone, as tools would, one
# passing the image buffers by value and one by reference, and runs them under
# Mono. Then the native library's folder rules: the by-reference tool runs
# from a folder that holds ZelkLib.dll and libzelk.so beside it, then in the
# x64 subfolder, and from one without it, where the failure names every path
# tried. The system's search path is emptied for those runs.
#   cmake -DMCS=... -DMONO=... -DOUT=... -DSOURCE_DIR=... -DLIBDIR=... -DNATIVE=... -P run_example.cmake
function(compile name)
  execute_process(COMMAND ${MCS} -sdk:4.7.2 -nologo -warnaserror+ -r:${OUT}/ZelkLib.dll -out:${OUT}/${name}.exe
    ${SOURCE_DIR}/${name}.cs RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}.cs does not compile against ZelkLib.dll")
  endif()
endfunction()
compile(Example)
compile(PartsStyle)

set(ENV{LD_LIBRARY_PATH} "${LIBDIR}")
execute_process(COMMAND ${MONO} ${OUT}/Example.exe OUTPUT_VARIABLE output RESULT_VARIABLE result)
message(STATUS "${output}")
if(NOT result EQUAL 0 OR NOT output MATCHES "EIPAddress 192.168.1.20"
   OR NOT output MATCHES "check: not-finalized \\(Error\\) finalize_scalar: finalize_scalar is 0 and finalize_word 0"
   OR NOT output MATCHES "refused \\(feedbackAry\\): UpdateFeedbackSettings: feedbackAry length 8 exceeds the 7 feedback slots")
  message(FATAL_ERROR "the example did not run as expected")
endif()

set(ENV{LD_LIBRARY_PATH} "")
set(folders ${OUT}/folder-rules)
file(REMOVE_RECURSE ${folders})
foreach(layout beside x64 none)
  set(folder ${folders}/${layout})
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${OUT}/ZelkLib.dll ${OUT}/ZelkLib.dll.config ${OUT}/PartsStyle.exe DESTINATION ${folder})
  if(layout STREQUAL "beside")
    file(COPY_FILE ${NATIVE} ${folder}/libzelk.so)
  elseif(layout STREQUAL "x64")
    file(MAKE_DIRECTORY ${folder}/x64)
    file(COPY_FILE ${NATIVE} ${folder}/x64/libzelk.so)
  endif()
  execute_process(COMMAND ${MONO} ${folder}/PartsStyle.exe WORKING_DIRECTORY ${folders}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  message(STATUS "${layout}: ${output}${errors}")
  if(layout STREQUAL "none")
    foreach(path ${folder}/libzelk.so.0 ${folder}/libzelk.so ${folder}/x64/libzelk.so.0 ${folder}/x64/libzelk.so)
      string(FIND "${errors}" "${path}: no such file" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "the failure to load does not name ${path}")
      endif()
    endforeach()
    if(result EQUAL 0 OR NOT errors MATCHES "DllNotFoundException: ZelkLib: the native zelk library for this x64 \\(64-bit\\) process")
      message(FATAL_ERROR "without the native library the tool did not fail as expected")
    endif()
  elseif(NOT result EQUAL 0 OR NOT output MATCHES "by reference: 10.0.0.7, 1 tile, codes 5,6, 1 trajectory of 2 points, cam 3, buffers kept")
    message(FATAL_ERROR "the by-reference tool did not run as expected with the native library ${layout}")
  endif()
endforeach()
