# Included by the file runner_discover_tests generates, when CTest reads the tests: lists the
# program and writes runner_tests_file with a test per listed entry. Reads the runner_* variables
# set by that file.
#
# The program writes its listing as CMake calls (TEST_LIST_FORMAT=cmake), one per entry, every
# word already quoted: the tests file is a function that registers one test, followed by that
# listing as it is. So the discovery costs one listing and one file write, and reading the tests
# one call per test, however many there are (no text is split or searched per test).

# CTest reads its files with the policies of no particular version; this script wants today's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/runner_discover_tests.cmake)

# Sets ENV{name} to `value` (unsets it when `value` is empty) and `out` to what it was, so that
# CTest's own environment, which the tests inherit, can be put back.
function(_runner_swap_env name value out)
  if(DEFINED ENV{${name}})
    set(${out} "set:$ENV{${name}}" PARENT_SCOPE)
  else()
    set(${out} "unset" PARENT_SCOPE)
  endif()
  if(value STREQUAL "")
    unset(ENV{${name}})
  else()
    set(ENV{${name}} "${value}")
  endif()
endfunction()

function(_runner_restore_env name saved)
  if(saved MATCHES "^set:(.*)$")
    set(ENV{${name}} "${CMAKE_MATCH_1}")
  else()
    unset(ENV{${name}})
  endif()
endfunction()

# Every entry, the ignored ones included, as `_runner_listed(...)` lines with Unix line ends.
# Wine's first-run chatter, a build system's filter and a selection by tags must not change what
# is listed.
function(_runner_listing out)
  _runner_swap_env(TEST_LIST_FORMAT cmake saved_format)
  _runner_swap_env(TESTBRIDGE_TEST_ONLY "" saved_filter)
  _runner_swap_env(TEST_TAGS "" saved_tags)
  _runner_swap_env(WINEDEBUG -all saved_winedebug)
  execute_process(
    COMMAND ${runner_emulator} "${runner_program}" --list
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT ${runner_timeout})
  _runner_restore_env(TEST_LIST_FORMAT "${saved_format}")
  _runner_restore_env(TESTBRIDGE_TEST_ONLY "${saved_filter}")
  _runner_restore_env(TEST_TAGS "${saved_tags}")
  _runner_restore_env(WINEDEBUG "${saved_winedebug}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${runner_program} failed (${status}):\n"
                        "${listing}${errors}")
  endif()
  string(REPLACE "\r\n" "\n" listing "${listing}")
  # Whatever the program wrote before its listing (a static constructor's line) is no test.
  string(FIND "${listing}" "_runner_listed(" start)
  if(start EQUAL -1)
    if(NOT listing MATCHES "^[ \t\n]*$")
      message(FATAL_ERROR "${runner_program} did not write a listing for CMake "
                          "(TEST_LIST_FORMAT=cmake); it wrote:\n${listing}${errors}")
    endif()
    set(listing "")
  elseif(start GREATER 0)
    string(SUBSTRING "${listing}" ${start} -1 listing)
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# Every word quoted as it is; a word that is a list (the emulator, the extra arguments) is
# quoted element by element.
set(command_head "")
foreach(word IN LISTS runner_emulator ITEMS "${runner_program}" --exact)
  _runner_bracket(quoted "${word}")
  string(APPEND command_head " ${quoted}")
endforeach()
foreach(word IN LISTS runner_extra_args)
  _runner_bracket(quoted "${word}")
  string(APPEND command_head " ${quoted}")
endforeach()
# The name follows "--", so one that starts with "-" is a name, not an option.
string(APPEND command_head " --")

set(properties "")
foreach(word IN LISTS runner_properties)
  _runner_bracket(quoted "${word}")
  string(APPEND properties " ${quoted}")
endforeach()
# LABELS given as a property come first in each test's labels, before its kind's.
set(labels "")
list(FIND runner_properties LABELS labels_at)
if(NOT labels_at EQUAL -1)
  math(EXPR labels_at "${labels_at} + 1")
  list(LENGTH runner_properties property_words)
  if(labels_at LESS property_words)
    list(GET runner_properties ${labels_at} labels)
  endif()
endif()
_runner_bracket(labels "${labels}")
_runner_bracket(test_prefix "${runner_test_prefix}")

# Each CTest test runs exactly its one test, or fails: a name that selects nothing (the test was
# renamed since the listing) is an error, and neither a build system's filter, its shard
# variables nor a selection by tags in CTest's environment may add tests or take this one away.
# The kit's golden files named relative to a test are found under the project's sources, and the
# tools named by TOOLS where the kit looks for them.
set(environment
  "TEST_FAIL_IF_NO_TESTS=set:1;TESTBRIDGE_TEST_ONLY=unset:;TEST_TAGS=unset:;TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:;TOOLCHECK_SOURCE_DIR=set:${runner_source_dir}")
if(NOT "${runner_tool_environment}" STREQUAL "")
  string(APPEND environment ";${runner_tool_environment}")
endif()
# CTest's limit, told to the runner too, so its notice comes before CTest's kill.
set(timeout_properties "")
if(NOT runner_test_timeout STREQUAL "")
  string(APPEND environment ";TEST_TIMEOUT=set:${runner_test_timeout}")
  set(timeout_properties " TIMEOUT ${runner_test_timeout}")
  if(runner_timeout_signal)
    string(APPEND timeout_properties " TIMEOUT_SIGNAL_NAME SIGTERM TIMEOUT_SIGNAL_GRACE_PERIOD 5")
  endif()
endif()
_runner_bracket(environment "${environment}")

# One test per listed entry: its source line for IDEs (DEF_SOURCE_LINE, shown by CMake 3.29 and
# later), LABELS of the properties, then its kind (unit, integration, doc), `benchmark` for a
# benchmark and its tags; disabled when ignored, RUN_SERIAL when it must run alone.
_runner_listing(listing)
file(WRITE "${runner_tests_file}"
  "cmake_policy(PUSH)\n"
  "cmake_policy(VERSION 3.25)\n"
  "function(_runner_listed name entry kind path line ignored serial)\n"
  "  string(CONCAT test ${test_prefix} \"\${name}\")\n"
  "  add_test(\"\${test}\"${command_head} \"\${name}\")\n"
  "  set(labels ${labels})\n"
  "  if(NOT kind STREQUAL \"unspecified\")\n"
  "    list(APPEND labels \"\${kind}\")\n"
  "  endif()\n"
  "  if(entry STREQUAL \"benchmark\")\n"
  "    list(APPEND labels benchmark)\n"
  "  endif()\n"
  "  list(APPEND labels \${ARGN})\n"
  "  set_tests_properties(\"\${test}\" PROPERTIES${properties}\n"
  "    ENVIRONMENT_MODIFICATION ${environment}${timeout_properties})\n"
  "  if(NOT path STREQUAL \"\")\n"
  "    set_tests_properties(\"\${test}\" PROPERTIES DEF_SOURCE_LINE \"\${path}:\${line}\")\n"
  "  endif()\n"
  "  if(ignored)\n"
  "    set_tests_properties(\"\${test}\" PROPERTIES DISABLED TRUE)\n"
  "  endif()\n"
  "  if(serial)\n"
  "    set_tests_properties(\"\${test}\" PROPERTIES RUN_SERIAL TRUE)\n"
  "  endif()\n"
  "  if(NOT labels STREQUAL \"\")\n"
  "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")\n"
  "  endif()\n"
  "endfunction()\n"
  "${listing}"
  "cmake_policy(POP)\n")

cmake_policy(POP)
