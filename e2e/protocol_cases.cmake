# End-to-end cases of the test protocol of distributed build systems and of the runner's own
# report file (included by CMakeLists.txt): the variables are set as such a build system sets
# them.

# protocol_case(NAME PROGRAM target SHARDS n ARGS a... [CRASH_ARGS a...] [CHECK_TMPDIR]): see
# e2e/drivers/check_test_protocol.cmake.
function(protocol_case name)
  cmake_parse_arguments(ARG "CHECK_TMPDIR" "PROGRAM;SHARDS" "ARGS;CRASH_ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${ARG_ARGS}")
  string(REPLACE ";" "|" crash_args "${ARG_CRASH_ARGS}")
  add_test(NAME e2e.${name} COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=$<TARGET_FILE:${ARG_PROGRAM}> "-DEMULATOR=${TEST_EMULATOR}"
    "-DARGS=${args}" "-DCRASH_ARGS=${crash_args}" -DSHARDS=${ARG_SHARDS}
    -DWORKDIR=${e2e_work_dir}/${name} -DCHECK_TMPDIR=${ARG_CHECK_TMPDIR}
    -DJUNIT_SCHEMA=${PROJECT_SOURCE_DIR}/runner/report/testdata/junit-jenkins-xunit-10.xsd
    -P ${PROJECT_SOURCE_DIR}/e2e/drivers/check_test_protocol.cmake)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 300)
endfunction()

# The three checks in three shards: one each; their scratch directories go under TEST_TMPDIR.
protocol_case(protocol_intake_shards PROGRAM new_alarm_intake SHARDS 3 CHECK_TMPDIR)
# Four selected, an ignored one among them, in three shards: round robin gives two, one, one.
protocol_case(protocol_fixture_shards PROGRAM e2e_fixture_tests SHARDS 3
  ARGS --exact ignored_with_reason passes_quietly prints_and_passes sleeps_briefly
  CRASH_ARGS --include-ignored --exact terminates_process --test-threads 1)

# The console report is the same with report files beside it.
e2e_case(xml_output_file STATUS 0 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV XML_OUTPUT_FILE=intake_xml_output.xml SAME_AS intake_run STDERR
  LOGFILE intake_xml_output.xml)
e2e_case(report_file_junit STATUS 0 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV TEST_REPORT_FILE=junit:intake_report_file.xml SAME_AS intake_run STDERR
  LOGFILE intake_report_file.xml)
e2e_case(report_file_json STATUS 0 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV TEST_REPORT_FILE=json:intake_report_file.jsonl SAME_AS intake_run STDERR
  LOGFILE intake_report_file.jsonl)
# Both files at once, the console report in JSON: each report is whole, none mixes into another.
e2e_case(report_files_beside_json STATUS 0 PROGRAM e2e_fixture_tests
  ARGS --format json -Z unstable-options --test-threads 1 --show-output ${passing_three}
  ENV TEST_ALLOW_UNSTABLE=1 XML_OUTPUT_FILE=fixture_xml_output.xml
      TEST_REPORT_FILE=json:fixture_report_file.jsonl
  SAME_AS json_run STDERR LOGFILE fixture_report_file.jsonl)

# The filter of the protocol joins the command line's (any filter selects), and skips still
# apply: the same run as `stdin message --skip file`.
e2e_case(protocol_filter STATUS 0 PROGRAM new_alarm_intake ARGS stdin --skip file
  --test-threads 1 ENV TESTBRIDGE_TEST_ONLY=message SAME_AS intake_filtered STDERR)
# Fail fast from the protocol needs no unstable gate.
e2e_case(protocol_fail_fast STATUS 101 ARGS --test-threads 1
  ENV TESTBRIDGE_TEST_RUNNER_FAIL_FAST=1 SAME_AS fail_fast_one_thread STDERR)

# Values that contradict themselves stop the runner with one line before anything runs.
e2e_case(protocol_index_without_total STATUS 101 ENV TEST_SHARD_INDEX=0 STDERR)
e2e_case(protocol_total_without_index STATUS 101 ENV TEST_TOTAL_SHARDS=2 STDERR)
e2e_case(protocol_index_too_large STATUS 101 ENV TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=3 STDERR)
e2e_case(protocol_zero_shards STATUS 101 ENV TEST_TOTAL_SHARDS=0 TEST_SHARD_INDEX=0 STDERR)
e2e_case(protocol_shards_not_a_number STATUS 101 ENV TEST_TOTAL_SHARDS=two TEST_SHARD_INDEX=0
  STDERR)
e2e_case(protocol_bad_report_file STATUS 101 ENV TEST_REPORT_FILE=xml:report.xml STDERR)
e2e_case(protocol_bad_tool_time_limit STATUS 101 ENV TOOLCHECK_TIME_LIMIT=10s STDERR)
# The OS words the error differently on Windows; there only the status and the silent standard
# output are compared.
if(NOT WIN32)
  set(os_error_text STDERR)
endif()
e2e_case(protocol_xml_file_nowhere STATUS 101
  ENV XML_OUTPUT_FILE=no-such-directory/report.xml ${os_error_text})
e2e_case(protocol_status_file_nowhere STATUS 101
  ENV TEST_SHARD_STATUS_FILE=no-such-directory/status ${os_error_text})
# The listing shows the whole catalogue in every shard, for the build system's discovery.
e2e_case(protocol_list_ignores_shards STATUS 0 PROGRAM new_alarm_intake ARGS --list
  ENV TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=1 SAME_AS intake_list STDERR)

# A run whose filters select nothing fails when asked to, before anything is printed; listing
# nothing is still a listing.
e2e_case(protocol_no_test_selected STATUS 101 ARGS --exact renamed_test
  ENV TEST_FAIL_IF_NO_TESTS=1 STDERR)
e2e_case(protocol_no_test_listed STATUS 0 ARGS --list --exact renamed_test
  ENV TEST_FAIL_IF_NO_TESTS=1 STDERR)
# Two tests in three shards leave the last one empty by sharding alone: the other shards run
# the selection, so it passes.
e2e_case(protocol_empty_shard STATUS 0 ARGS --exact passes_quietly prints_and_passes
  ENV TEST_FAIL_IF_NO_TESTS=1 TEST_TOTAL_SHARDS=3 TEST_SHARD_INDEX=2 STDERR)

# runner_discover_tests in a project of its own over the fixture program, then the three checks
# of new_alarm_intake as the build tree registers them.
add_test(NAME e2e.discover_tests COMMAND ${CMAKE_COMMAND}
  -DPROGRAM=$<TARGET_FILE:e2e_fixture_tests> -DODD_PROGRAM=$<TARGET_FILE:e2e_odd_names_tests>
  -DLABELLED_PROGRAM=$<TARGET_FILE:e2e_labelled_tests>
  "-DEMULATOR=${TEST_EMULATOR}" -DWORKDIR=${e2e_work_dir}/discover_tests -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/discovery
  -DINTAKE_TESTS_DIR=${PROJECT_BINARY_DIR}/tests
  -P ${PROJECT_SOURCE_DIR}/e2e/drivers/check_discovery.cmake)
set_tests_properties(e2e.discover_tests PROPERTIES TIMEOUT 300)

# runner_discover_tests(... TIMEOUT s) with the real ctest: the runner's notice, not CTest's
# kill, ends a test that hangs in a tool.
add_test(NAME e2e.ctest_timeout COMMAND ${CMAKE_COMMAND}
  -DPROGRAM=$<TARGET_FILE:e2e_deadline_tests> -DTOOL=$<TARGET_FILE:hang>
  "-DEMULATOR=${TEST_EMULATOR}" -DWORKDIR=${e2e_work_dir}/ctest_timeout
  -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/ctest_timeout
  -P ${PROJECT_SOURCE_DIR}/e2e/drivers/check_ctest_timeout.cmake)
set_tests_properties(e2e.ctest_timeout PROPERTIES TIMEOUT 120)

# The listing runner_discover_tests reads takes one value; any other is refused before listing.
e2e_case(list_format_bad STATUS 101 ARGS --list ENV TEST_LIST_FORMAT=json STDERR)

# TEST_TAGS selects by the marker's tags, in listings and runs; an expression that does not read
# is refused before anything runs.
e2e_case(tags_listed STATUS 0 PROGRAM e2e_labelled_tests ARGS --list
  ENV "TEST_TAGS=slow and not network" STDERR)
e2e_case(tags_run STATUS 0 PROGRAM e2e_labelled_tests ARGS --test-threads 1
  ENV "TEST_TAGS=not (slow or network)" STDERR)
e2e_case(tags_bad STATUS 101 PROGRAM e2e_labelled_tests ENV "TEST_TAGS=slow or" STDERR)
