# The package as a .NET Framework project consumes it: the project's
# packages.config restored from a local folder that holds only the package
# (nuget install), the old-style project built with Mono's xbuild, and the
# program run under Mono with no library search path: the build targets must
# have put the native libraries where ZelkLib.dll looks.
#   cmake -DNUGET=... -DXBUILD=... -DMONO=... -DPACKAGE=.../ZelkLib.V.nupkg -DVERSION=V
#         -DOBJDUMP_x64=... -DOBJDUMP_x86=...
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
file(COPY ${SOURCE_DIR}/nuget.config DESTINATION ${WORK_DIR})
foreach(file Consumer.csproj packages.config)
  configure_file(${SOURCE_DIR}/${file} ${WORK_DIR}/${file} @ONLY)
endforeach()
# nuget and xbuild keep caches and settings under HOME: a fresh one.
set(ENV{HOME} ${WORK_DIR}/home)
set(ENV{LD_LIBRARY_PATH} "")

run(${NUGET} install ${WORK_DIR}/packages.config -Source ${WORK_DIR}/feed -OutputDirectory ${WORK_DIR}/packages
    -NonInteractive -NoCache)
# The package by its id from the folder, and from the folder that nuget.config names.
run(${NUGET} install ZelkLib -Source ${WORK_DIR}/feed -OutputDirectory ${WORK_DIR}/by-id -NonInteractive -NoCache)
run(${NUGET} install ZelkLib -ConfigFile ${WORK_DIR}/nuget.config -OutputDirectory ${WORK_DIR}/by-config
    -NonInteractive -NoCache)
foreach(route by-id by-config)
  if(NOT EXISTS ${WORK_DIR}/${route}/ZelkLib.${VERSION}/lib/net472/ZelkLib.dll)
    message(FATAL_ERROR "nuget install ZelkLib (${route}) installed no ZelkLib ${VERSION}")
  endif()
endforeach()
# The DLLs go stripped; their debug information stays in the build.
foreach(arch x64 x86)
  execute_process(COMMAND ${OBJDUMP_${arch}} -h ${WORK_DIR}/packages/ZelkLib.${VERSION}/runtimes/win-${arch}/native/zelk.dll
                  OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES "\\.debug_" OR NOT sections MATCHES "gnu_debuglink")
    message(FATAL_ERROR "the package's win-${arch} zelk.dll is not stripped with a debug link:\n${sections}")
  endif()
endforeach()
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
