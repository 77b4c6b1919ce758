# Run as a script: cmake -DOUT_DIR=... -DMODULE=scripts -DINPUTS="a.js;b.js" -P EmbedScripts.cmake
# Writes MODULE/embedded.h and MODULE/embedded.cpp under OUT_DIR with one
# std::string_view per script file in namespace veltrano::MODULE::embedded,
# named after the file (link_handler.js -> link_handler_js).
set(_header "// Generated from ${MODULE} scripts; do not edit.\n#pragma once\n#include <string_view>\n\nnamespace veltrano::${MODULE}::embedded {\n")
set(_source "// Generated from ${MODULE} scripts; do not edit.\n#include \"${MODULE}/embedded.h\"\n\nnamespace veltrano::${MODULE}::embedded {\n")
foreach(_file IN LISTS INPUTS)
  get_filename_component(_name "${_file}" NAME)
  string(MAKE_C_IDENTIFIER "${_name}" _id)
  file(READ "${_file}" _hex HEX)
  string(LENGTH "${_hex}" _hexlen)
  math(EXPR _len "${_hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  string(APPEND _header "extern const std::string_view ${_id};\n")
  string(APPEND _source "static const char ${_id}_bytes[] = {${_bytes} '\\0'};\nconst std::string_view ${_id}{${_id}_bytes, ${_len}};\n")
endforeach()
string(APPEND _header "}\n")
string(APPEND _source "}\n")
file(MAKE_DIRECTORY "${OUT_DIR}/${MODULE}")
file(WRITE "${OUT_DIR}/${MODULE}/embedded.h.tmp" "${_header}")
file(WRITE "${OUT_DIR}/${MODULE}/embedded.cpp.tmp" "${_source}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT_DIR}/${MODULE}/embedded.h.tmp" "${OUT_DIR}/${MODULE}/embedded.h")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT_DIR}/${MODULE}/embedded.cpp.tmp" "${OUT_DIR}/${MODULE}/embedded.cpp")
