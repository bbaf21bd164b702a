# End-to-end cases of retries (TEST_RETRIES) and repeats (TEST_REPEAT), included by
# CMakeLists.txt, on e2e_flaky_tests: its tests fail a set number of runs, counted in a state
# directory each case starts empty.

# flaky_case(NAME <e2e_case arguments>): e2e_case on e2e_flaky_tests with a fresh state directory.
function(flaky_case name)
  cmake_parse_arguments(ARG "" "" "ENV" ${ARGN})
  e2e_case(${name} PROGRAM e2e_flaky_tests FRESH_DIR ${name}.state
    ENV FLAKY_STATE_DIR=${name}.state ${ARG_ENV} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

set(json_format --format json -Z unstable-options)
set(flaky_three --exact always_fails fails_once fails_twice passes)

# A test that passes on a retry passes, and is flaky; one that fails every attempt fails with
# its last attempt. The report file shows every failed attempt.
flaky_case(retries_pretty STATUS 101 ARGS --test-threads 1 ${flaky_three} ENV TEST_RETRIES=2
  STDERR)
flaky_case(retries_terse STATUS 101 ARGS --test-threads 1 -q ${flaky_three} ENV TEST_RETRIES=2
  STDERR)
flaky_case(retries_json STATUS 101 ARGS --test-threads 1 ${json_format} ${flaky_three}
  ENV TEST_RETRIES=2 TEST_ALLOW_UNSTABLE=1 STDERR)
flaky_case(retries_report_file STATUS 101 ARGS --test-threads 1 ${flaky_three}
  ENV TEST_RETRIES=2 XML_OUTPUT_FILE=retries_report.xml
  SAME_AS retries_pretty STDERR LOGFILE retries_report.xml)
# Retries spent in full are still a failure; with several workers too.
flaky_case(retries_too_few STATUS 101 ARGS --test-threads 4 --exact fails_twice
  ENV TEST_RETRIES=1 STDERR)
flaky_case(retries_enough_threads STATUS 0 ARGS --test-threads 4 --exact fails_twice
  ENV TEST_RETRIES=+3 STDERR)

# Rounds until the one with a failure, each shuffled by its own seed.
flaky_case(repeat_until_fail STATUS 101
  ARGS --test-threads 1 --exact passes fails_on_third_run --shuffle-seed 7 -Z unstable-options
  ENV TEST_REPEAT=until-fail:5 TEST_ALLOW_UNSTABLE=1 STDERR)
# Every round runs without until-fail, and a failed round fails the run though the last passed;
# the report file has a testsuite per round.
flaky_case(repeat_json STATUS 101 ARGS --test-threads 1 ${json_format} --exact fails_twice
  ENV TEST_REPEAT=2 TEST_RETRIES=1 TEST_ALLOW_UNSTABLE=1
      TEST_REPORT_FILE=junit:repeat_report.xml
  STDERR LOGFILE repeat_report.xml)
flaky_case(repeat_passing STATUS 0 ARGS -q --exact passes ENV TEST_REPEAT=3 STDERR)

# No retry and one round run as if unset.
e2e_case(retries_none STATUS 101 ARGS --test-threads 1 ENV TEST_RETRIES=0 TEST_REPEAT=1
  SAME_AS pretty_one_thread STDERR)
e2e_case(retries_bad STATUS 101 ENV TEST_RETRIES=twice STDERR)
e2e_case(repeat_bad STATUS 101 ENV TEST_REPEAT=until-fail:0 STDERR)
# Standard output keeps the JUnit document as it is: the failed attempts go to report files only.
flaky_case(retries_junit_stdout STATUS 101
  ARGS --test-threads 1 --format junit -Z unstable-options ${flaky_three}
  ENV TEST_RETRIES=2 TEST_ALLOW_UNSTABLE=1 STDERR)

# A test that skips at run time is ignored with its reason in every report, in each round and
# on a retry alike; the run passes. A marker's reason reads as before beside it.
function(skip_case name)
  e2e_case(${name} PROGRAM e2e_skip_tests FRESH_DIR ${name}.state
    ENV FLAKY_STATE_DIR=${name}.state TEST_RETRIES=1 ${ARGN})
endfunction()
set(skip_all --test-threads 1)
skip_case(skip_pretty STATUS 0 ARGS ${skip_all} ENV TEST_REPEAT=2 XML_OUTPUT_FILE=skip_report.xml
  STDERR LOGFILE skip_report.xml)
skip_case(skip_json STATUS 0 ARGS ${skip_all} ${json_format} ENV TEST_ALLOW_UNSTABLE=1 STDERR)
skip_case(skip_junit_stdout STATUS 0 ARGS ${skip_all} --format junit -Z unstable-options
  ENV TEST_ALLOW_UNSTABLE=1 STDERR)
skip_case(skip_terse STATUS 0 ARGS -q --exact skips_with_a_reason --logfile skip_results.log
  STDERR LOGFILE skip_results.log)

# The report files above, as their golden files hold them, are valid against the schema.
find_program(XMLLINT_PROGRAM xmllint)
if(XMLLINT_PROGRAM)
  add_test(NAME e2e.retry_reports_valid COMMAND ${CMAKE_COMMAND}
    "-DFILES=${CMAKE_CURRENT_SOURCE_DIR}/expected/retries_report_file.log|${CMAKE_CURRENT_SOURCE_DIR}/expected/repeat_json.log|${CMAKE_CURRENT_SOURCE_DIR}/expected/skip_pretty.log"
    -DJUNIT_SCHEMA=${PROJECT_SOURCE_DIR}/runner/report/testdata/junit-jenkins-xunit-10.xsd
    -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/retry_reports_valid
    -P ${PROJECT_SOURCE_DIR}/e2e/drivers/check_junit_goldens.cmake)
endif()

# TEST_SLOWEST names the slowest tests after the summary (the 50 ms sleep comes first), in JSON
# as one event; a count that does not read is refused before anything runs.
e2e_case(slowest_pretty STATUS 0 ARGS --exact sleeps_briefly passes_quietly --test-threads 1
  ENV TEST_SLOWEST=1 STDERR)
e2e_case(slowest_json STATUS 0 ARGS -Z unstable-options --format json --exact sleeps_briefly
  ENV TEST_ALLOW_UNSTABLE=1 TEST_SLOWEST=3 STDERR)
e2e_case(slowest_bad STATUS 101 ENV TEST_SLOWEST=0 STDERR)

# TEST_HISTORY_FILE: last run's failure first, then a test it does not know, then the rest by
# descending time; the file then holds this run's results. TEST_RERUN_FAILED runs the failure
# alone and keeps the other entries; without failures it runs everything after a note. A file
# that does not read is a warning: catalogue order, and a new file.
set(history_tests --test-threads 1 --exact fails_with_message passes_quietly prints_and_passes
  sleeps_briefly)
e2e_case(history_order STATUS 101 ARGS ${history_tests}
  ENV TEST_HISTORY_FILE=history_order.history STDERR
  LOGFILE history_order.history SEED history_seed.history)
e2e_case(history_rerun_failed STATUS 0 ARGS ${history_tests}
  ENV TEST_HISTORY_FILE=history_rerun_failed.history TEST_RERUN_FAILED=1 STDERR
  LOGFILE history_rerun_failed.history SEED history_seed.history)
e2e_case(history_rerun_none_failed STATUS 0 ARGS --test-threads 1 --exact passes_quietly
  prints_and_passes ENV TEST_HISTORY_FILE=history_rerun_none_failed.history TEST_RERUN_FAILED=1
  STDERR LOGFILE history_rerun_none_failed.history SEED history_seed_passed.history)
e2e_case(history_corrupt STATUS 0 ARGS --test-threads 1 --exact passes_quietly prints_and_passes
  ENV TEST_HISTORY_FILE=history_corrupt.history STDERR
  LOGFILE history_corrupt.history SEED history_seed_corrupt.history)
e2e_case(history_rerun_alone STATUS 101 ENV TEST_RERUN_FAILED=1 STDERR)
