# Runs tests that end the whole process (an abort, a segfault, std::terminate) with both report
# files set, each in a fresh directory, through EMULATOR when cross-building, and checks that the
# process did not end normally and left nothing in its directory: no report, and no temporary
# report file.
#
#   -DCRASH_PROGRAM=path -DFIXTURE_PROGRAM=path -DEMULATOR=wine-or-empty -DWORKDIR=dir

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)
clear_runner_environment()
set(ENV{WINEDEBUG} -all)
set(ENV{XML_OUTPUT_FILE} crash.xml)
set(ENV{TEST_REPORT_FILE} json:crash.jsonl)

# program|test, one row per way of ending.
set(cases "${CRASH_PROGRAM}|aborts" "${CRASH_PROGRAM}|segfaults"
          "${FIXTURE_PROGRAM}|terminates_process")
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 program)
  list(GET row 1 test)
  set(dir "${WORKDIR}/${test}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(
    COMMAND ${EMULATOR} ${program} --include-ignored --exact ${test} --test-threads 1
    WORKING_DIRECTORY "${dir}"
    OUTPUT_VARIABLE actual_stdout
    ERROR_VARIABLE actual_stderr
    RESULT_VARIABLE actual_status)
  if(actual_status EQUAL 0 OR actual_status EQUAL 101)
    message(SEND_ERROR "${test}: exit status ${actual_status}, expected the end by a crash\n"
                       "--- stderr\n${actual_stderr}")
  endif()
  file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(left)
    string(REPLACE ";" "\n" left "${left}")
    message(SEND_ERROR "${test}: the run left this behind:\n${left}")
  endif()
endforeach()
