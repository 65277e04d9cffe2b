# Layers point one way: every #include of the library, its front ends and
# the declaration's generator reaches only its own layer or one below it, and
# no layer below the C front end names a type of the C ABI.
#
#   cmake -DSOURCE_DIR=<repository> -P include_direction.cmake
#
# From the top: the front ends (the zelk tool, the Python module, the .NET
# binding, the WebAssembly module) include only the public headers, the front
# ends' support and their own files, and the tool and the WebAssembly module
# the pictures they share; the C front end (src/c_api) sits on the check and the facade; the
# check (src/check) on the facade; the facade (src/facade) on the user image
# and the motion tables, which know nothing of each other; both on the image
# layer (src/image); everything on the vocabulary (records, constants, kinds,
# errors, the motion tables' entries); the generator of the committed files
# reads the library's declarations. A public header belongs to the layer
# that implements it. Every file of the scanned folders must belong to a
# layer, so a new folder or public header is placed here before it builds.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repository> -P include_direction.cmake")
endif()

# Each layer: its files (paths relative to the repository; a path ending in
# "/" is a folder), then the layers it may include besides itself.
set(layer_vocabulary_files
  include/zelk/export.h include/zelk/constants.hpp include/zelk/constants.def include/zelk/records.def
  include/zelk/kinds.def include/zelk/operations.def include/zelk/errors.hpp include/zelk/record_fields.hpp
  include/zelk/user_image/records.hpp include/zelk/motion_tables/records.hpp include/zelk/table_entries.hpp)
set(layer_vocabulary_below "")

set(layer_image_files src/image/ include/zelk/fields.hpp include/zelk/shown_text.hpp include/zelk/number_text.hpp)
set(layer_image_below vocabulary)

set(layer_user_image_files src/user_image/)
set(layer_user_image_below vocabulary image)

set(layer_motion_tables_files src/motion_tables/)
set(layer_motion_tables_below vocabulary image)

set(layer_facade_files src/facade/ include/zelk/image_queries.hpp include/zelk/image_buffer.hpp
  include/zelk/facade/logic.hpp)
set(layer_facade_below vocabulary image user_image motion_tables)

set(layer_check_files src/check/ include/zelk/check.hpp)
set(layer_check_below vocabulary image user_image motion_tables facade)

set(layer_cxx_api_files include/zelk/zelk.hpp)
set(layer_cxx_api_below vocabulary image facade check)

set(layer_c_front_end_files src/c_api/ include/zelk/zelk.h include/zelk/zelk_records.h)
set(layer_c_front_end_below vocabulary image user_image motion_tables facade check cxx_api)

set(public_headers vocabulary image facade check cxx_api c_front_end)

# The generator of the committed files: a program of the build, above the
# library, that reads the declarations wherever they live (the check's rules
# and the limits they name among them).
set(layer_declaration_files src/declaration/)
set(layer_declaration_below vocabulary image user_image motion_tables facade check)

set(layer_support_files support/)
set(layer_support_below ${public_headers})

# The pictures (the floor map, the plots, the report page), drawn through
# the public headers alone for the tool and the WebAssembly module, with the
# tool's number printing and view of the motion tables that they are built
# with, and the tool's files.hpp, for the one error type the tool reports.
set(layer_pictures_files tools/zelk/pictures/ tools/zelk/image_view.hpp tools/zelk/image_view.cpp
  tools/zelk/text.hpp tools/zelk/text.cpp tools/zelk/files.hpp)
set(layer_pictures_below ${public_headers})

# The front ends: each its own layer, none reaching another's files.
set(layer_zelk_tool_files tools/zelk/)
set(layer_zelk_tool_below ${public_headers} support pictures)
set(layer_python_module_files python/src/)
set(layer_python_module_below ${public_headers} support)
set(layer_dotnet_binding_files bindings/)
set(layer_dotnet_binding_below ${public_headers} support)
set(layer_web_module_files web/module/)
set(layer_web_module_below ${public_headers} pictures)

set(front_ends support pictures zelk_tool python_module dotnet_binding web_module)

# The pictures before the tool, whose folder holds them.
set(layers vocabulary image user_image motion_tables facade check cxx_api c_front_end declaration support
  pictures zelk_tool python_module dotnet_binding web_module)
set(scanned include src tools python/src bindings support web/module)
# Where a quoted include is looked for after the including file's folder, and
# an angled one at all: the include directories that the targets use. A
# quoted include found in none of them fails, so that none goes unchecked.
set(include_roots include src support tools/zelk tools/zelk/pictures)

function(layer_of path out)
  foreach(layer IN LISTS layers)
    foreach(entry IN LISTS layer_${layer}_files)
      if(entry MATCHES "/$")
        string(FIND "${path}" "${entry}" at)
        if(at EQUAL 0)
          set(${out} ${layer} PARENT_SCOPE)
          return()
        endif()
      elseif(path STREQUAL entry)
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The repository file that `name` names from `file`, or "" for one outside
# it (the standard library, the system, a test framework).
function(resolve file name angled out)
  get_filename_component(folder "${file}" DIRECTORY)
  set(candidates "")
  if(NOT angled)
    list(APPEND candidates "${folder}/${name}")
  endif()
  foreach(root IN LISTS include_roots)
    list(APPEND candidates "${root}/${name}")
  endforeach()
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${SOURCE_DIR}/${candidate}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${candidate}")
      get_filename_component(full "${SOURCE_DIR}/${candidate}" ABSOLUTE)
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${full}")
      set(${out} "${relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(globs "")
foreach(folder IN LISTS scanned)
  foreach(extension c h cpp hpp def)
    list(APPEND globs "${SOURCE_DIR}/${folder}/*.${extension}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" ${globs})
list(FILTER files EXCLUDE REGEX "^bindings/dotnet/tests/")
list(SORT files)

# The C ABI's types, as its headers name them: no layer below the C front
# end names one (it would reach them through a header of the C front end,
# included earlier in the same source file).
set(c_types "")
foreach(header include/zelk/zelk.h include/zelk/zelk_records.h)
  file(STRINGS "${SOURCE_DIR}/${header}" typedefs REGEX "^(typedef|})")
  foreach(line IN LISTS typedefs)
    if(line MATCHES "(zelk_[a-z0-9_]+)[ \t]*[);]")
      list(APPEND c_types "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES c_types)
if(NOT c_types)
  message(FATAL_ERROR "found none of the C ABI's types in include/zelk/zelk.h")
endif()
list(JOIN c_types "|" c_type_pattern)
set(below_c_front_end vocabulary image user_image motion_tables facade check cxx_api)

set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  layer_of("${file}" layer)
  if(layer STREQUAL "")
    list(APPEND faults "${file} belongs to no layer: add it to a layer of ${CMAKE_CURRENT_LIST_FILE}")
    continue()
  endif()
  set(allowed ${layer} ${layer_${layer}_below})
  # The declaration names each record's C struct, which is written from it.
  if(layer IN_LIST below_c_front_end AND NOT file MATCHES "\\.def$")
    file(STRINGS "${SOURCE_DIR}/${file}" named REGEX "(^|[^a-z0-9_])(${c_type_pattern})([^a-z0-9_]|$)")
    foreach(line IN LISTS named)
      string(REGEX MATCH "(^|[^a-z0-9_])(${c_type_pattern})([^a-z0-9_]|$)" match "${line}")
      list(APPEND faults "${file} (${layer}) names ${CMAKE_MATCH_2}, a type of the C front end")
    endforeach()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  list(REMOVE_DUPLICATES lines)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "include[ \t]*([<\"])([^>\"]+)" match "${line}")
    set(name "${CMAKE_MATCH_2}")
    set(angled FALSE)
    if(CMAKE_MATCH_1 STREQUAL "<")
      set(angled TRUE)
    endif()
    resolve("${file}" "${name}" ${angled} target)
    if(target STREQUAL "")
      if(NOT angled)
        list(APPEND faults "${file} (${layer}) includes \"${name}\", which is no file of the repository")
      endif()
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    layer_of("${target}" target_layer)
    if(target_layer STREQUAL "")
      list(APPEND faults "${file} (${layer}) includes ${name}, which belongs to no layer")
    elseif(layer IN_LIST front_ends AND target MATCHES "^src/")
      list(APPEND faults "${file} (${layer}) includes ${name}, a source of the library and no public header")
    elseif(NOT target_layer IN_LIST allowed)
      string(REPLACE ";" ", " may "${allowed}")
      list(APPEND faults "${file} (${layer}) includes ${name} (${target_layer}), but ${layer} may include only ${may}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} places break the layers:\n  ${text}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "found no include of the repository's own files under ${SOURCE_DIR}")
endif()
message(STATUS "${checked} includes of the repository's own files point down or stay in their layer")
