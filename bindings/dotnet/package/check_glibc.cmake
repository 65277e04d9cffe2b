# The README's statement of the oldest glibc and libstdc++ that the Linux
# library runs on ("glibc 2.34 and libstdc++ 3.4.29 or later") holds: they
# are the newest GLIBC_ and GLIBCXX_ symbol versions that LIBRARY needs.
#   cmake -DLIBRARY=... -DOBJDUMP=... -DREADME=... -P check_glibc.cmake

execute_process(COMMAND ${OBJDUMP} -T ${LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
file(READ ${README} readme)
foreach(prefix GLIBC GLIBCXX)
  string(REGEX MATCHALL "${prefix}_[0-9.]+" versions "${symbols}")
  set(newest 0)
  foreach(version ${versions})
    string(REPLACE "${prefix}_" "" version "${version}")
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(newest_${prefix} ${newest})
endforeach()
set(statement "glibc ${newest_GLIBC} and libstdc++ ${newest_GLIBCXX} or later")
string(FIND "${readme}" "${statement}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md must say \"${statement}\" of ${LIBRARY}")
endif()
message(STATUS "${LIBRARY} needs ${statement}")
