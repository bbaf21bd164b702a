# runner_discover_tests(TARGET [TEST_PREFIX prefix] [EXTRA_ARGS a...] [PROPERTIES name value...]
#                       [DISCOVERY_TIMEOUT seconds] [TIMEOUT seconds] [TOOLS name[=path]...])
#
# Registers each test of TARGET, a program built on the runner library, as a CTest test of its
# own that runs `TARGET --exact EXTRA_ARGS -- <name>`, whatever characters the name holds; tests
# marked ignored are registered disabled. Each such test fails when its name selects nothing
# (TEST_FAIL_IF_NO_TESTS), and a build system's filter and shard variables in CTest's
# environment are removed for it, so it always runs exactly its one test. The tests are
# discovered when CTest runs, not when the project is built: CTest includes a generated file
# that lists the program (`--list` with TEST_LIST_FORMAT=cmake) whenever the program is newer
# than the list it wrote last, so a cross-built program is listed through its
# CROSSCOMPILING_EMULATOR on the machine that runs the tests. PROPERTIES are set on every test,
# e.g. ENVIRONMENT or LABELS; ENVIRONMENT_MODIFICATION is the discovery's own. Each test also
# gets DEF_SOURCE_LINE (its marker's `path:line`), LABELS (those of PROPERTIES, then its kind:
# unit, integration, doc, and benchmark for a benchmark), RUN_SERIAL for a serial test and
# DISABLED for an ignored one. Every test gets TOOLCHECK_SOURCE_DIR set to the calling project's
# PROJECT_SOURCE_DIR, where the kit finds golden files named relative to a test whose source
# paths the build made project-relative. TOOLS hands each test TOOL_BIN_EXE_<name> set to
# `path` (generator expressions allowed), or to the file of the target `name` when no path is
# given, which is where the kit's toolcheck::tool("name") looks.
# TIMEOUT sets CTest's TIMEOUT of every test and tells the runner the same limit (TEST_TIMEOUT),
# so that its notice ends the tools in time and every report is whole before CTest's kill; on
# CMake 3.27 and later CTest then sends SIGTERM, which the runner takes as a stop, and kills only
# 5 s after it (TIMEOUT_SIGNAL_NAME, TIMEOUT_SIGNAL_GRACE_PERIOD).

# Sets `out` to `text` as a bracket argument whose level of "=" cannot occur in the text, so
# CMake reads back exactly `text`: semicolons, brackets, "$", quotes and backslashes included.
function(_runner_bracket out text)
  # A text ending in "]" would close the bracket early: look at it with the first "]" after it.
  set(level "")
  while("${text}]" MATCHES "\\]${level}\\]")
    string(APPEND level "=")
  endwhile()
  set(${out} "[${level}[${text}]${level}]" PARENT_SCOPE)
endfunction()

# Moves the first line of the text in variable `text`, without its line feed, into variable
# `line`, and leaves the rest in `text`. Line by line, never as a CMake list: a line may hold ";"
# or unbalanced brackets, which a list would split or join.
function(_runner_pop_line text line)
  string(FIND "${${text}}" "\n" _runner_end)
  if(_runner_end EQUAL -1)
    set(${line} "${${text}}" PARENT_SCOPE)
    set(${text} "" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${${text}}" 0 ${_runner_end} _runner_first)
  math(EXPR _runner_next "${_runner_end} + 1")
  string(SUBSTRING "${${text}}" ${_runner_next} -1 _runner_rest)
  set(${line} "${_runner_first}" PARENT_SCOPE)
  set(${text} "${_runner_rest}" PARENT_SCOPE)
endfunction()

function(runner_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;DISCOVERY_TIMEOUT;TIMEOUT"
    "EXTRA_ARGS;PROPERTIES;TOOLS" ${ARGN})
  if(DEFINED ARG_TIMEOUT AND NOT ARG_TIMEOUT MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "runner_discover_tests: TIMEOUT takes a whole number of seconds, "
                        "not '${ARG_TIMEOUT}'")
  endif()
  set(timeout_signal OFF)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.27)
    set(timeout_signal ON)
  endif()
  if("ENVIRONMENT_MODIFICATION" IN_LIST ARG_PROPERTIES)
    message(FATAL_ERROR "runner_discover_tests sets ENVIRONMENT_MODIFICATION itself; "
                        "give the test environment as ENVIRONMENT")
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()

  set(tool_environment "")
  foreach(tool IN LISTS ARG_TOOLS)
    if(tool MATCHES "^([A-Za-z0-9_]+)=(.+)$")
      list(APPEND tool_environment "TOOL_BIN_EXE_${CMAKE_MATCH_1}=set:${CMAKE_MATCH_2}")
    elseif(tool MATCHES "^[A-Za-z0-9_]+$")
      list(APPEND tool_environment "TOOL_BIN_EXE_${tool}=set:$<TARGET_FILE:${tool}>")
    else()
      message(FATAL_ERROR "runner_discover_tests: TOOLS takes name or name=path, not \"${tool}\"")
    endif()
  endforeach()

  # Found beside this file when called, so a call from any directory of a consumer finds it.
  set(discovery_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/runner_discover_tests_impl.cmake)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_tests)
  set(include_file ${base}_include.cmake)
  set(tests_file ${base}.cmake)
  # Bracket arguments keep paths and names with spaces, quotes or semicolons whole.
  set(content "set(runner_program [==[$<TARGET_FILE:${target}>]==])\n")
  foreach(setting emulator ARG_TEST_PREFIX ARG_EXTRA_ARGS ARG_PROPERTIES tool_environment
          tests_file)
    _runner_bracket(quoted_${setting} "${${setting}}")
  endforeach()
  string(APPEND content
    "set(runner_emulator ${quoted_emulator})\n"
    "set(runner_test_prefix ${quoted_ARG_TEST_PREFIX})\n"
    "set(runner_extra_args ${quoted_ARG_EXTRA_ARGS})\n"
    "set(runner_properties ${quoted_ARG_PROPERTIES})\n"
    "set(runner_tool_environment ${quoted_tool_environment})\n"
    "set(runner_timeout ${ARG_DISCOVERY_TIMEOUT})\n"
    "set(runner_test_timeout \"${ARG_TIMEOUT}\")\n"
    "set(runner_timeout_signal ${timeout_signal})\n"
    "set(runner_tests_file ${quoted_tests_file})\n"
    "set(runner_source_dir [==[${PROJECT_SOURCE_DIR}]==])\n"
    "if(EXISTS \"\${runner_program}\")\n"
    "  if(NOT EXISTS \"\${runner_tests_file}\" OR\n"
    "     \"\${runner_program}\" IS_NEWER_THAN \"\${runner_tests_file}\")\n"
    "    include([==[${discovery_script}]==])\n"
    "  endif()\n"
    "  include(\"\${runner_tests_file}\")\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Gives every target that links `target` the consuming project's source paths relative to its top
# source directory in source_location and __FILE__ (GCC and Clang; debug information keeps full
# paths), so its reports name its sources as CI finds them in its repository. A compiler cache
# with a base directory hands the compiler paths relative to the build directory, where Ninja
# runs it; they are mapped the same way. Once per target.
function(runner_map_consumer_paths target)
  get_property(mapped TARGET ${target} PROPERTY INTERFACE_COMPILE_OPTIONS)
  if(mapped MATCHES "-fmacro-prefix-map=")
    return()
  endif()
  set(roots "${CMAKE_SOURCE_DIR}")
  file(RELATIVE_PATH from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
  string(REGEX REPLACE "/$" "" from_build "${from_build}")
  if(from_build MATCHES "^\\.\\.(/|$)")
    list(APPEND roots "${from_build}")
  endif()
  foreach(root IN LISTS roots)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
      "$<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-fmacro-prefix-map=${root}/=>")
  endforeach()
endfunction()
