# Only the public API leaves the shared library: every exported definition is
# a member of zelk::Logic or zelk::ImageBuffer, a function of the field
# catalogue (zelk/fields.hpp), of the configuration check (zelk/check.hpp), of
# the shown text of messages (zelk/shown_text.hpp) or of the C ABI, or part of a zelk exception type.
# The names come from the dynamic symbols (nm) or from a DLL's export table
# (objdump, names demangled by c++filt).
#   cmake -DLIBRARY=... -DNM=... -P check_exports.cmake
#   cmake -DLIBRARY=... -DOBJDUMP=... -DCXXFILT=... -P check_exports.cmake

set(names)
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  # "[Ordinal/Name Pointer] Table", then one "\t[   N] name" line per export.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+" table "${headers}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" exports "${table}")
  list(TRANSFORM exports REPLACE "^\t\\[ *[0-9]+\\] " "")
  if(exports)
    execute_process(COMMAND ${CXXFILT} ${exports} OUTPUT_VARIABLE demangled RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${CXXFILT} failed")
    endif()
    string(REGEX REPLACE "\n$" "" demangled "${demangled}")
    string(REPLACE "\n" ";" names "${demangled}")
  endif()
else()
  execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    # "<address> <type> <name>"; type u marks libstdc++'s unique template statics.
    string(REGEX REPLACE "^[0-9a-fA-F]+ ([A-Za-z]) (.*)$" "\\1;\\2" parts "${line}")
    list(GET parts 0 type)
    list(GET parts 1 name)
    if(NOT type STREQUAL "u" AND NOT type STREQUAL "A")
      list(APPEND names "${name}")
    endif()
  endforeach()
endif()

set(count 0)
foreach(name IN LISTS names)
  if(NOT name MATCHES "^(zelk::Logic::|zelk::ImageBuffer::|zelk::(is_finalized|read_table_runs|read_stored_runs|run_blocks|pool_fill|kind_name|image_size|image_kind_of_size|field_catalogue|stored_entry|find_field|field_at|for_each_field|read_field|write_field|check_configuration|check_rules|quoted_text|shown_text|append_shown_text|append_json_text|append_json_bytes|append_utf8|counted)(\\[abi:cxx11\\])?\\(|zelk_[a-z0-9_]+$|(typeinfo|typeinfo name|vtable) for zelk::(missing_argument|out_of_range|negative_length)$)")
    message(FATAL_ERROR "unexpected exported symbol: ${name}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 20)
  message(FATAL_ERROR "only ${count} zelk symbols exported from ${LIBRARY}")
endif()
message(STATUS "${count} exported symbols, all public API")
