# The package as a .NET Framework project consumes it: the project's
# packages.config restored from a local folder that holds only the package
# (nuget install), the old-style project built with Mono's xbuild, and the
# program run under Mono with no library search path: the build targets must
# have put the native libraries where ZelkLib.dll looks.
#   cmake -DNUGET=... -DXBUILD=... -DMONO=... -DPACKAGE=.../ZelkLib.V.nupkg -DVERSION=V
#         -DSOURCE_DIR=... -DWORK_DIR=... -P run_consumer.cmake

function(run)
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/feed)
file(COPY ${PACKAGE} DESTINATION ${WORK_DIR}/feed)
file(COPY ${SOURCE_DIR}/Program.cs DESTINATION ${WORK_DIR})
foreach(file Consumer.csproj packages.config)
  configure_file(${SOURCE_DIR}/${file} ${WORK_DIR}/${file} @ONLY)
endforeach()
# nuget and xbuild keep caches and settings under HOME: a fresh one.
set(ENV{HOME} ${WORK_DIR}/home)
set(ENV{LD_LIBRARY_PATH} "")

run(${NUGET} install ${WORK_DIR}/packages.config -Source ${WORK_DIR}/feed -OutputDirectory ${WORK_DIR}/packages
    -NonInteractive -NoCache)
run(${XBUILD} /nologo /verbosity:quiet /p:Configuration=Release ${WORK_DIR}/Consumer.csproj)

set(out ${WORK_DIR}/bin/Release)
if(NOT EXISTS ${WORK_DIR}/packages/ZelkLib.${VERSION}/lib/net472/ZelkLib.xml)
  message(FATAL_ERROR "the installed package has no ZelkLib.xml beside ZelkLib.dll")
endif()
# The licence travels with the package: its text, and its URL in the manifest.
file(READ ${WORK_DIR}/packages/ZelkLib.${VERSION}/LICENSE.txt licence LIMIT 200)
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE} ZelkLib.nuspec WORKING_DIRECTORY ${WORK_DIR}/unpacked
                COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WORK_DIR}/unpacked/ZelkLib.nuspec manifest)
if(NOT licence MATCHES "Apache License" OR NOT manifest MATCHES "<licenseUrl>https://www.apache.org/licenses/LICENSE-2.0</licenseUrl>")
  message(FATAL_ERROR "the installed package carries no Apache licence (LICENSE.txt, licenseUrl)")
endif()
foreach(file Consumer.exe ZelkLib.dll ZelkLib.dll.config x64/zelk.dll x86/zelk.dll x64/libzelk.so)
  if(NOT EXISTS ${out}/${file})
    message(FATAL_ERROR "the build of the consumer left no ${file} in its output")
  endif()
endforeach()
run(${MONO} ${out}/Consumer.exe)
message(STATUS "${output}")
if(NOT output MATCHES "EIPAddress 192.168.1.20")
  message(FATAL_ERROR "the consumer did not run as expected")
endif()
