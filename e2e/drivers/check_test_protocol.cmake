cmake_minimum_required(VERSION 3.25)

# Runs a built program (through EMULATOR when cross-building) the way a distributed build system
# runs a sharded test, and checks what the protocol promises:
#   - SHARDS runs with TEST_TOTAL_SHARDS / TEST_SHARD_INDEX together run exactly the tests of the
#     unsharded run, each in one shard only;
#   - every run touches TEST_SHARD_STATUS_FILE, removes TEST_PREMATURE_EXIT_FILE at its end and
#     writes XML_OUTPUT_FILE, valid against JUNIT_SCHEMA, with nothing half-written left beside;
#   - with CRASH_ARGS (a selection that ends the process from inside a test) the premature-exit
#     file stays behind;
#   - with CHECK_TMPDIR, the tests make their scratch directories under TEST_TMPDIR: pointed at
#     a plain file, the run fails and names it.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DARGS=a|b -DWORKDIR=dir -DSHARDS=n
#   -DJUNIT_SCHEMA=file.xsd [-DCRASH_ARGS=a|b] [-DCHECK_TMPDIR=ON]

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" crash_args "${CRASH_ARGS}")
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")

# Runs the program with the protocol variables for run `tag` (plus NAME=VALUE...), then checks
# the files and sets <tag>_names (the testcase names of the XML file), <tag>_tests and
# <tag>_skipped, and <tag>_stdout.
function(protocol_run tag expected_status)
  clear_runner_environment()
  foreach(name TEST_TOTAL_SHARDS TEST_SHARD_INDEX TESTBRIDGE_TEST_ONLY TEST_REPORT_FILE)
    unset(ENV{${name}})
  endforeach()
  set(status_file "${WORKDIR}/${tag}.status")
  set(premature_file "${WORKDIR}/${tag}.premature")
  set(xml_file "${WORKDIR}/${tag}.xml")
  set(ENV{TEST_SHARD_STATUS_FILE} "${status_file}")
  set(ENV{TEST_PREMATURE_EXIT_FILE} "${premature_file}")
  set(ENV{XML_OUTPUT_FILE} "${xml_file}")
  apply_environment("${ARGN}")
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} ${args}
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    RESULT_VARIABLE status)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${tag}: exit status ${status}, expected ${expected_status}\n"
                        "--- stdout\n${stdout}\n--- stderr\n${stderr}")
  endif()
  if(NOT EXISTS "${status_file}")
    message(SEND_ERROR "${tag}: the shard status file was not touched")
  endif()
  if(EXISTS "${premature_file}")
    message(SEND_ERROR "${tag}: the premature-exit file outlived a normal end")
  endif()
  validate_junit_file("${xml_file}" "${JUNIT_SCHEMA}" valid invalid)
  if(NOT valid EQUAL 0)
    message(SEND_ERROR "${tag}: ${xml_file} is not a valid JUnit document:\n${invalid}")
  endif()
  file(READ "${xml_file}" xml)
  string(REGEX MATCHALL "<testcase classname=\"[^\"]*\" name=\"[^\"]*\"" cases "${xml}")
  set(names)
  foreach(case IN LISTS cases)
    string(REGEX REPLACE ".* name=\"([^\"]*)\"$" "\\1" name "${case}")
    list(APPEND names "${name}")
  endforeach()
  string(REGEX MATCH " tests=\"([0-9]+)\" skipped=\"([0-9]+)\"" counts "${xml}")
  set(${tag}_names "${names}" PARENT_SCOPE)
  set(${tag}_tests "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${tag}_skipped "${CMAKE_MATCH_2}" PARENT_SCOPE)
  set(${tag}_stdout "${stdout}" PARENT_SCOPE)
endfunction()

protocol_run(whole 0)
if(NOT whole_names)
  message(FATAL_ERROR "the unsharded run ran nothing:\n${whole_stdout}")
endif()

set(sharded_names)
set(sharded_tests 0)
set(sharded_skipped 0)
math(EXPR last "${SHARDS} - 1")
foreach(index RANGE ${last})
  protocol_run(shard${index} 0 TEST_TOTAL_SHARDS=${SHARDS} TEST_SHARD_INDEX=${index})
  foreach(name IN LISTS shard${index}_names)
    if(name IN_LIST sharded_names)
      message(SEND_ERROR "${name} ran in more than one shard")
    endif()
    list(APPEND sharded_names "${name}")
  endforeach()
  math(EXPR sharded_tests "${sharded_tests} + ${shard${index}_tests}")
  math(EXPR sharded_skipped "${sharded_skipped} + ${shard${index}_skipped}")
  message(STATUS "shard ${index} of ${SHARDS}: ${shard${index}_names}")
endforeach()
list(SORT whole_names)
list(SORT sharded_names)
if(NOT sharded_names STREQUAL whole_names)
  message(SEND_ERROR "the shards ran [${sharded_names}], the whole run [${whole_names}]")
endif()
if(NOT sharded_tests EQUAL whole_tests OR NOT sharded_skipped EQUAL whole_skipped)
  message(SEND_ERROR "the shards counted ${sharded_tests} tests and ${sharded_skipped} skipped, "
                     "the whole run ${whole_tests} and ${whole_skipped}")
endif()

file(GLOB left LIST_DIRECTORIES false "${WORKDIR}/.*")
if(left)
  message(SEND_ERROR "temporary files left behind: ${left}")
endif()

if(crash_args)
  set(args "${crash_args}")
  clear_runner_environment()
  set(premature_file "${WORKDIR}/crash.premature")
  set(ENV{TEST_PREMATURE_EXIT_FILE} "${premature_file}")
  set(ENV{XML_OUTPUT_FILE} "${WORKDIR}/crash.xml")
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} ${args}
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_QUIET ERROR_QUIET
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    message(SEND_ERROR "the crashing run ended with status 0")
  endif()
  if(NOT EXISTS "${premature_file}")
    message(SEND_ERROR "the crashing run left no premature-exit file")
  endif()
  if(EXISTS "${WORKDIR}/crash.xml")
    message(SEND_ERROR "the crashing run wrote an XML file")
  endif()
endif()

if(CHECK_TMPDIR)
  string(REPLACE "|" ";" args "${ARGS}")
  clear_runner_environment()
  set(not_a_directory "${WORKDIR}/tmpdir-is-a-file")
  file(WRITE "${not_a_directory}" "")
  set(ENV{TEST_TMPDIR} "${not_a_directory}")
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} ${args} --test-threads 1
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE stdout
    ERROR_VARIABLE stderr
    RESULT_VARIABLE status)
  string(FIND "${stdout}" "tmpdir-is-a-file" named)
  if(NOT status EQUAL 101 OR named EQUAL -1)
    message(SEND_ERROR "with TEST_TMPDIR on a plain file: status ${status}, expected 101 and "
                       "a failure naming it\n--- stdout\n${stdout}\n--- stderr\n${stderr}")
  endif()
endif()
