# Case files end to end: the passing ones are CTest tests of their own (natively and under
# Wine); the failing ones are registered as tests that must fail, and their whole reports are
# compared with expected/.
set(case_file_tools TOOLS args_echo=args_echo echo_both=echo_both exit_with=exit_with
  tool_double=tool_double)
toolcheck_add_case_files(e2e_case_files DIRECTORY case_files/pass TEST_PREFIX case_files.
  ${case_file_tools} PROPERTIES ENVIRONMENT WINEDEBUG=-all)
toolcheck_add_case_files(e2e_failing_case_files DIRECTORY case_files/fail
  TEST_PREFIX failing_case_files. ${case_file_tools}
  PROPERTIES WILL_FAIL TRUE ENVIRONMENT WINEDEBUG=-all)

e2e_case(case_files_failing PROGRAM e2e_failing_case_files STATUS 101 ARGS --test-threads 1
  STDERR)
# Reports for CI point into the case file, at the case (JUnit) and at the failing step.
e2e_case(case_files_junit PROGRAM e2e_failing_case_files STATUS 101
  ARGS --format junit -Z unstable-options --test-threads 1 ${unstable} STDERR)
e2e_case(case_files_annotations PROGRAM e2e_failing_case_files STATUS 101
  ARGS --test-threads 1 ENV GITHUB_ACTIONS=true STDERR)
