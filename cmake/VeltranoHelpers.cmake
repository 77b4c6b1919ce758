# Shared build helpers: warnings, sanitizers, embedded scripts, one test
# executable per folder.

function(veltrano_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VELTRANO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A static library from every .cpp of the calling folder, or of the folder
# given as a second argument (relative to the calling one).
function(veltrano_folder_library name)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARGV1})
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${_dir}/*.cpp)
  if(NOT _sources)
    # A folder whose code has not landed yet still yields a linkable library.
    set(_sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_sources} "")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  veltrano_target_defaults(${name})
endfunction()

# One GoogleTest executable per folder under tests/unit (or tests/e2e):
# every .cpp in DIR makes up the executable NAME, linked with LIBS.
function(veltrano_test_folder name dir)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "LIBS;ENV" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE
    VELTRANO_CONFORMANCE_DIR="${VELTRANO_CONFORMANCE_DIR}"
    VELTRANO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VELTRANO_BUILD_DIR="${PROJECT_BINARY_DIR}"
    VELTRANO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  veltrano_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
  endif()
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# Embeds every .js file of the calling folder into TARGET at build time, as
# one std::string_view per file in namespace veltrano::MODULE::embedded
# (header "MODULE/embedded.h").
function(veltrano_embed_scripts target module)
  veltrano_embed_files(${target} ${module} js)
endfunction()

# The same for every file of the calling folder whose name ends in
# ".EXTENSION" (link_handler.js -> link_handler_js, shell_page.html ->
# shell_page_html).
function(veltrano_embed_files target module extension)
  file(GLOB _scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.${extension})
  set(_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  # One argument for the whole list: a plain ";" would split it into several.
  list(JOIN _scripts "$<SEMICOLON>" _inputs)
  add_custom_command(
    OUTPUT ${_gen}/${module}/embedded.h ${_gen}/${module}/embedded.cpp
    COMMAND ${CMAKE_COMMAND} -DOUT_DIR=${_gen} -DMODULE=${module} "-DINPUTS=${_inputs}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedScripts.cmake
    DEPENDS ${_scripts} ${PROJECT_SOURCE_DIR}/cmake/EmbedScripts.cmake
    COMMENT "Embedding the files of ${module}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_gen}/${module}/embedded.cpp)
  target_include_directories(${target} PUBLIC ${_gen})
endfunction()

# The library of a folder of src/ ("platform/gtk" -> veltrano_platform_gtk).
function(veltrano_folder_target folder out)
  string(REPLACE "/" "_" _name "${folder}")
  set(${out} veltrano_${_name} PARENT_SCOPE)
endfunction()

# Links TARGET, the library (or program) of FOLDER, to the libraries of the
# folders its include rule allows, and to nothing else of src/.
function(veltrano_link_by_rules target folder)
  include(${PROJECT_SOURCE_DIR}/cmake/IncludeRules.cmake)
  foreach(_rule IN LISTS VELTRANO_INCLUDE_RULES)
    string(REGEX MATCH "^[^:]+" _from "${_rule}")
    if(NOT _from STREQUAL folder)
      continue()
    endif()
    string(REGEX REPLACE "^[^:]+: *" "" _to "${_rule}")
    string(REPLACE " " ";" _to "${_to}")
    get_target_property(_type ${target} TYPE)
    set(_scope PUBLIC)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      set(_scope INTERFACE)
    elseif(_type STREQUAL "EXECUTABLE")
      set(_scope PRIVATE)
    endif()
    foreach(_dep IN LISTS _to)
      if(_dep STREQUAL folder OR NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${_dep})
        continue()
      endif()
      veltrano_folder_target(${_dep} _lib)
      target_link_libraries(${target} ${_scope} ${_lib})
    endforeach()
    return()
  endforeach()
  message(FATAL_ERROR "src/${folder} has no include rule")
endfunction()

# A library of headers only.
function(veltrano_header_library name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
endfunction()
