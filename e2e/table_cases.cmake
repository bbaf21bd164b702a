# End-to-end cases of a table of cases (RUNNER_TABLE), included by CMakeLists.txt, on
# e2e_table_tests: each row is listed, selected, sharded and reported as a test of its own, at
# its own row's line.

e2e_case(table_list STATUS 0 PROGRAM e2e_table_tests ARGS --list STDERR)
# The listing carries the source path as the compiler recorded it: backslashes on Windows.
if(WIN32)
  set(table_json_list_case table_json_list_windows)
else()
  set(table_json_list_case table_json_list)
endif()
e2e_case(${table_json_list_case} STATUS 0 PROGRAM e2e_table_tests
  ARGS --list --format json -Z unstable-options ENV TEST_ALLOW_UNSTABLE=1 STDERR)
e2e_case(table_exact_row STATUS 0 PROGRAM e2e_table_tests
  ARGS --exact greets/two_words --test-threads 1 --show-output STDERR)
e2e_case(table_filtered STATUS 0 PROGRAM e2e_table_tests ARGS greets/ --skip wrong -q STDERR)
# Rows are dealt to shards as tests are: the second of two shards.
e2e_case(table_shard STATUS 0 PROGRAM e2e_table_tests ARGS --test-threads 1
  ENV TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=1 STDERR)
# The failing row's JUnit test case names its own line.
e2e_case(table_junit_file STATUS 101 PROGRAM e2e_table_tests ARGS --test-threads 1
  ENV XML_OUTPUT_FILE=table_report.xml LOGFILE table_report.xml)
