# Included by the file runner_discover_tests generates, when CTest reads the tests: lists the
# program and writes runner_tests_file with an add_test per test. Reads the runner_* variables
# set by that file.

# CTest reads its files with the policies of no particular version; this script wants today's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/runner_discover_tests.cmake)

# Runs the listing with `extra` arguments and sets `out` to its text, with Unix line ends. The
# terse listing is one "<name>: <kind>" line per entry and nothing else.
function(_runner_listing out)
  execute_process(
    COMMAND ${runner_emulator} "${runner_program}" --list -q ${ARGN}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT ${runner_timeout})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${runner_program} failed (${status}):\n"
                        "${listing}${errors}")
  endif()
  string(REPLACE "\r\n" "\n" listing "${listing}")
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# Wine's first-run chatter and a build system's filter must not change what is listed.
set(ENV{WINEDEBUG} -all)
unset(ENV{TESTBRIDGE_TEST_ONLY})
_runner_listing(listing)
_runner_listing(ignored_listing --ignored)
set(ignored_listing "\n${ignored_listing}\n")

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

# Each CTest test runs exactly its one test, or fails: a name that selects nothing (the test was
# renamed since the listing) is an error, and neither a build system's filter nor its shard
# variables in CTest's environment may add tests or take this one away.
set(environment_changes
  "TEST_FAIL_IF_NO_TESTS=set:1;TESTBRIDGE_TEST_ONLY=unset:;TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:")
# CTest's limit, told to the runner too, so its notice comes before CTest's kill.
set(timeout_properties "")
if(NOT runner_test_timeout STREQUAL "")
  string(APPEND environment_changes ";TEST_TIMEOUT=set:${runner_test_timeout}")
  set(timeout_properties " TIMEOUT ${runner_test_timeout}")
  if(runner_timeout_signal)
    string(APPEND timeout_properties " TIMEOUT_SIGNAL_NAME SIGTERM TIMEOUT_SIGNAL_GRACE_PERIOD 5")
  endif()
endif()
_runner_bracket(environment "${environment_changes}")

# Line by line: a name may hold ";" or unbalanced brackets.
set(script "")
while(NOT listing STREQUAL "")
  _runner_pop_line(listing line)
  if(NOT line MATCHES "^(.*): (test|benchmark)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  _runner_bracket(test "${runner_test_prefix}${name}")
  _runner_bracket(quoted_name "${name}")
  string(APPEND script "add_test(${test}${command_head} ${quoted_name})\n")
  if(NOT properties STREQUAL "")
    string(APPEND script "set_tests_properties(${test} PROPERTIES${properties})\n")
  endif()
  string(APPEND script
    "set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION ${environment}"
    "${timeout_properties})\n")
  string(FIND "${ignored_listing}" "\n${line}\n" ignored)
  if(NOT ignored EQUAL -1)
    string(APPEND script "set_tests_properties(${test} PROPERTIES DISABLED TRUE)\n")
  endif()
endwhile()
file(WRITE "${runner_tests_file}" "${script}")

cmake_policy(POP)
