# Included by the file runner_discover_tests generates, when CTest reads the tests: lists the
# program and writes runner_tests_file with an add_test per test. Reads the runner_* variables
# set by that file.

# CTest reads its files with the policies of no particular version; this script wants today's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Runs the listing with `extra` arguments and sets `out` to the listed names. The terse listing
# is one "<name>: <kind>" line per entry and nothing else.
function(_runner_list_names out)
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
  # Line by line without CMake's list splitting, which would break a name with a semicolon.
  string(REPLACE "\r\n" "\n" listing "${listing}")
  set(names)
  while(listing)
    string(FIND "${listing}" "\n" end)
    if(end EQUAL -1)
      set(line "${listing}")
      set(listing "")
    else()
      string(SUBSTRING "${listing}" 0 ${end} line)
      math(EXPR rest "${end} + 1")
      string(SUBSTRING "${listing}" ${rest} -1 listing)
    endif()
    if(line MATCHES "^(.*): (test|benchmark)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endwhile()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Wine's first-run chatter and a build system's filter must not change what is listed.
set(ENV{WINEDEBUG} -all)
unset(ENV{TESTBRIDGE_TEST_ONLY})
_runner_list_names(all_names)
_runner_list_names(ignored_names --ignored)

set(script "")
foreach(name IN LISTS all_names)
  set(test "${runner_test_prefix}${name}")
  string(APPEND script "add_test([==[${test}]==]")
  foreach(word IN LISTS runner_emulator ITEMS "${runner_program}" --exact "${name}")
    string(APPEND script " [==[${word}]==]")
  endforeach()
  foreach(word IN LISTS runner_extra_args)
    string(APPEND script " [==[${word}]==]")
  endforeach()
  string(APPEND script ")\n")
  if(runner_properties)
    string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES")
    foreach(word IN LISTS runner_properties)
      string(APPEND script " [==[${word}]==]")
    endforeach()
    string(APPEND script ")\n")
  endif()
  if(name IN_LIST ignored_names)
    string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
endforeach()
file(WRITE "${runner_tests_file}" "${script}")

cmake_policy(POP)
