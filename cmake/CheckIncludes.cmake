# Run as a script: cmake -DSOURCE_DIR=<a src/ tree> -P CheckIncludes.cmake
# Fails, naming every offending line, when a file of one folder includes a
# header of a folder that IncludeRules.cmake does not allow it.
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake)

# The folder key of a path under src/: "platform/gtk" for the platform's
# implementations, otherwise the first component.
function(_folder_key path out)
  string(REGEX MATCH "^platform/[a-z_]+/" _sub "${path}")
  if(_sub)
    string(REGEX REPLACE "/$" "" _key "${_sub}")
  else()
    string(REGEX MATCH "^[a-z_]+" _key "${path}")
  endif()
  set(${out} "${_key}" PARENT_SCOPE)
endfunction()

set(_known "")
foreach(_rule IN LISTS VELTRANO_INCLUDE_RULES)
  string(REGEX MATCH "^[^:]+" _from "${_rule}")
  string(REGEX REPLACE "^[^:]+: *" "" _to "${_rule}")
  string(REPLACE " " ";" _to "${_to}")
  set(_allowed_${_from} ${_to})
  list(APPEND _known ${_from})
endforeach()

file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(_failures "")
foreach(_file IN LISTS _files)
  _folder_key("${_file}" _from)
  if(NOT _from IN_LIST _known)
    string(APPEND _failures "\n  ${_file}: folder `${_from}` has no include rule")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" _header "${_line}")
    # A header beside the file itself ("home_server.h") is its own folder's.
    if(NOT _header MATCHES "/")
      continue()
    endif()
    _folder_key("${_header}" _to)
    if(NOT _to IN_LIST _allowed_${_from})
      string(APPEND _failures "\n  ${_file}: `${_from}` may not include \"${_header}\"")
    endif()
  endforeach()
endforeach()

if(_failures)
  message(FATAL_ERROR "include rules broken:${_failures}")
endif()
