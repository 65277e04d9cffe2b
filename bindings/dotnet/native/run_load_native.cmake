# Runs load_native under the emulator from two folders that hold only the
# program and zelk.dll: beside it, and in the architecture's subfolder. The
# search path is emptied, so that nothing but the folder can supply the DLL.
#   cmake -DPROGRAM=... -DLIBRARY=... -DSUBFOLDER=x64|x86 -DWORK_DIR=... -DEMULATOR=... -P run_load_native.cmake

file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{WINEPATH} "")
foreach(layout beside subfolder)
  set(folder ${WORK_DIR}/${layout})
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${PROGRAM} DESTINATION ${folder})
  if(layout STREQUAL "beside")
    file(COPY ${LIBRARY} DESTINATION ${folder})
  else()
    file(COPY ${LIBRARY} DESTINATION ${folder}/${SUBFOLDER})
  endif()
  get_filename_component(program_name ${PROGRAM} NAME)
  # Run from elsewhere: Windows also searches the current folder.
  execute_process(COMMAND ${EMULATOR} ${folder}/${program_name} ${layout}
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "load_native ${layout} failed (${result})")
  endif()
endforeach()
