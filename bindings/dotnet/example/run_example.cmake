# Compiles the example against ZelkLib.dll alone, as a tool would, and runs it
# under Mono beside the native library.
#   cmake -DMCS=... -DMONO=... -DOUT=... -DSOURCE=... -DLIBDIR=... -P run_example.cmake
execute_process(COMMAND ${MCS} -sdk:4.7.2 -nologo -warnaserror+ -r:${OUT}/ZelkLib.dll -out:${OUT}/Example.exe ${SOURCE}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example does not compile against ZelkLib.dll")
endif()
set(ENV{LD_LIBRARY_PATH} "${LIBDIR}")
execute_process(COMMAND ${MONO} ${OUT}/Example.exe OUTPUT_VARIABLE output RESULT_VARIABLE result)
message(STATUS "${output}")
if(NOT result EQUAL 0 OR NOT output MATCHES "EIPAddress 192.168.1.20"
   OR NOT output MATCHES "refused \\(feedbackAry\\): UpdateFeedbackSettings: feedbackAry length 8 exceeds the 7 feedback slots")
  message(FATAL_ERROR "the example did not run as expected")
endif()
