# A Windows build's zelk.dll depends on Windows' own DLLs only: the GCC
# runtime and winpthreads are linked into it, so that a tool ships the one
# file (and .NET's loader finds everything it needs). Reads the import table
# with objdump and fails on any DLL that Windows does not provide.
#   cmake -DLIBRARY=.../zelk.dll -DOBJDUMP=... -P check_imports.cmake

cmake_minimum_required(VERSION 3.25)

get_filename_component(file_name ${LIBRARY} NAME)
if(NOT file_name STREQUAL "zelk.dll")
  message(FATAL_ERROR "the Windows shared library is ${file_name}, not zelk.dll")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\tDLL Name: [^\n]+" lines "${headers}")
list(TRANSFORM lines REPLACE "^\tDLL Name: " "")
if(NOT lines)
  message(FATAL_ERROR "no import table found in ${LIBRARY}")
endif()
# Part of every Windows installation (msvcrt.dll is the C runtime that
# MinGW-w64 builds against).
set(windows_dlls kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll)
foreach(dll IN LISTS lines)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST windows_dlls AND NOT lower MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${file_name} imports ${dll}, which Windows does not provide")
  endif()
endforeach()
string(REPLACE ";" ", " imported "${lines}")
message(STATUS "${file_name} imports ${imported}")
