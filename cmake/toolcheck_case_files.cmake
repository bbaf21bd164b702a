# toolcheck_add_case_files(TARGET DIRECTORY dir [TOOLS name=path...] [TEST_PREFIX prefix]
#                          [PROPERTIES name value...])
#
# Makes the case files under DIRECTORY (every file ending in ".t", in subdirectories too) tests of
# the test program TARGET and registers each case with CTest through runner_discover_tests
# (TEST_PREFIX and PROPERTIES go there). Without a target of that name, TARGET is made: a test
# program of case files alone, linked with Runner::main and Runner::toolcheck. With one, the
# case files join that program's own marked tests; it must not define runner::program_catalogue()
# itself (one that does calls toolcheck::case_file_catalogue there instead).
#
# TOOLS names the programs the cases run: `name=path`, `name=target` for a target of this
# project (its file, built before TARGET) or `name` for the target `name`; a tool the environment
# names as TOOL_BIN_EXE_<name> is taken from there instead. Every test of TARGET, C++ or case,
# also gets TOOL_BIN_EXE_<name> set to it (runner_discover_tests' TOOLS). The case files are read when the program starts; a changed or
# added file makes the program build again (an added one after CMake runs again, as with any
# glob), so that CTest finds its cases.

function(toolcheck_add_case_files target)
  cmake_parse_arguments(ARG "" "DIRECTORY;TEST_PREFIX" "TOOLS;PROPERTIES" ${ARGN})
  if(NOT ARG_DIRECTORY)
    message(FATAL_ERROR "toolcheck_add_case_files(${target}): DIRECTORY is missing")
  endif()
  get_filename_component(directory "${ARG_DIRECTORY}" ABSOLUTE
    BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE case_files CONFIGURE_DEPENDS ${directory}/*.t)
  # Named from the project's root, as the compiler records a C++ test's source path.
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${directory})
  if(shown MATCHES "^\\.\\./|^\\.\\.$" OR IS_ABSOLUTE "${shown}")
    set(shown ${directory})
  elseif(shown STREQUAL "")
    set(shown .)
  endif()

  set(tools "")
  set(tool_targets "")
  set(discover_tools "")
  foreach(tool IN LISTS ARG_TOOLS)
    if(tool MATCHES "^([A-Za-z0-9_]+)=(.+)$")
      set(name ${CMAKE_MATCH_1})
      set(path ${CMAKE_MATCH_2})
    elseif(tool MATCHES "^[A-Za-z0-9_]+$")
      set(name ${tool})
      set(path ${tool})
    else()
      message(FATAL_ERROR "toolcheck_add_case_files(${target}): TOOLS takes name, name=path or "
                          "name=target, not \"${tool}\"")
    endif()
    if(TARGET ${path})
      list(APPEND tool_targets ${path})
      set(path "$<TARGET_FILE:${path}>")
    endif()
    string(APPEND tools
      "      {\"${name}\", std::filesystem::path(u8R\"toolcheck(${path})toolcheck\")},\n")
    list(APPEND discover_tools "${name}=${path}")
  endforeach()

  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_case_files.cpp)
  file(GENERATE OUTPUT ${source} CONTENT
"// Made by toolcheck_add_case_files: the catalogue of ${target}, with the case files of
// ${directory}.
#include \"runner/cli/program_catalogue.hpp\"
#include \"runner/exec/test_registry.hpp\"
#include \"toolcheck/case_catalogue.hpp\"

runner::TestCatalogue runner::program_catalogue() {
  return toolcheck::case_file_catalogue(
      {std::filesystem::path(u8R\"toolcheck(${directory})toolcheck\"),
       R\"toolcheck(${shown})toolcheck\",
       {
${tools}       }},
      runner::registered_catalogue());
}
")
  if(NOT TARGET ${target})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE Runner::main Runner::toolcheck)
  else()
    target_sources(${target} PRIVATE ${source})
    target_link_libraries(${target} PRIVATE Runner::toolcheck)
  endif()
  # Built again when a case file changes: a newer program is listed again when CTest runs.
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${case_files}")
  if(tool_targets)
    add_dependencies(${target} ${tool_targets})
  endif()
  # The program's own C++ tests find the same tools as TOOL_BIN_EXE_<name>.
  set(discover_args TOOLS ${discover_tools})
  if(ARG_TEST_PREFIX)
    list(APPEND discover_args TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  if(ARG_PROPERTIES)
    list(APPEND discover_args PROPERTIES ${ARG_PROPERTIES})
  endif()
  runner_discover_tests(${target} ${discover_args})
endfunction()
