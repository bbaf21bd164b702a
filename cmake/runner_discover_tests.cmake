# runner_discover_tests(TARGET [TEST_PREFIX prefix] [EXTRA_ARGS a...] [PROPERTIES name value...]
#                       [DISCOVERY_TIMEOUT seconds])
#
# Registers each test of TARGET, a program built on the runner library, as a CTest test of its
# own that runs `TARGET --exact <name>` (plus EXTRA_ARGS); tests marked ignored are registered
# disabled. The tests are discovered when CTest runs, not when the project is built: CTest
# includes a generated file that lists the program (`--list -q` and `--list -q --ignored`)
# whenever the program is newer than the list it wrote last, so a cross-built program is listed
# through its CROSSCOMPILING_EMULATOR on the machine that runs the tests. PROPERTIES are set on
# every test, e.g. ENVIRONMENT or LABELS.

set(_runner_discover_tests_script ${CMAKE_CURRENT_LIST_DIR}/runner_discover_tests_impl.cmake)

function(runner_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES" ${ARGN})
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()

  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_tests)
  set(include_file ${base}_include.cmake)
  set(tests_file ${base}.cmake)
  # Bracket arguments keep paths and names with spaces, quotes or semicolons whole.
  set(content "set(runner_program [==[$<TARGET_FILE:${target}>]==])\n")
  string(APPEND content
    "set(runner_emulator [==[${emulator}]==])\n"
    "set(runner_test_prefix [==[${ARG_TEST_PREFIX}]==])\n"
    "set(runner_extra_args [==[${ARG_EXTRA_ARGS}]==])\n"
    "set(runner_properties [==[${ARG_PROPERTIES}]==])\n"
    "set(runner_timeout ${ARG_DISCOVERY_TIMEOUT})\n"
    "set(runner_tests_file [==[${tests_file}]==])\n"
    "if(EXISTS \"\${runner_program}\")\n"
    "  if(NOT EXISTS \"\${runner_tests_file}\" OR\n"
    "     \"\${runner_program}\" IS_NEWER_THAN \"\${runner_tests_file}\")\n"
    "    include([==[${_runner_discover_tests_script}]==])\n"
    "  endif()\n"
    "  include(\"\${runner_tests_file}\")\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT ${include_file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
