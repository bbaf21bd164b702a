# Case files end to end: the passing ones are CTest tests of their own (natively and under
# Wine); the failing ones are registered as tests that must fail, and their whole reports are
# compared with expected/.
set(case_file_tools TOOLS args_echo=args_echo echo_both=echo_both exit_with=exit_with
  tool_double=tool_double hang=hang)
toolcheck_add_case_files(e2e_case_files DIRECTORY case_files/pass TEST_PREFIX case_files.
  ${case_file_tools} PROPERTIES ENVIRONMENT WINEDEBUG=-all)
toolcheck_add_case_files(e2e_failing_case_files DIRECTORY case_files/fail
  TEST_PREFIX failing_case_files. ${case_file_tools}
  PROPERTIES WILL_FAIL TRUE ENVIRONMENT WINEDEBUG=-all)

e2e_case(case_files_failing PROGRAM e2e_failing_case_files STATUS 101 ARGS --test-threads 1
  STDERR)
# Reports for CI point into the case file, at the case (JUnit) and at the failing step.
e2e_case(case_files_junit PROGRAM e2e_failing_case_files STATUS 101 ARGS --test-threads 1
  ENV XML_OUTPUT_FILE=case_files_junit.xml SAME_AS case_files_failing STDERR
  LOGFILE case_files_junit.xml)
e2e_case(case_files_annotations PROGRAM e2e_failing_case_files STATUS 101
  ARGS --test-threads 1 ENV GITHUB_ACTIONS=true STDERR)

# A port of jq's documented behaviour (jq_port/*.t) and the same cases in C++ with the kit
# (jq_port/jq_cases.cpp), both CTest tests where jq is installed (scripts/install-deps.sh brings
# it) and the build is native; scripts/bench_case_files.sh times one against the other.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(E2E_JQ jq)
endif()
if(E2E_JQ)
  toolcheck_add_case_files(e2e_jq_case_files DIRECTORY jq_port TOOLS jq=${E2E_JQ}
    TEST_PREFIX jq_port.)
  add_executable(e2e_jq_cpp_cases jq_port/jq_cases.cpp)
  target_link_libraries(e2e_jq_cpp_cases PRIVATE runner_main_entry toolcheck platform
    project_warnings)
  runner_discover_tests(e2e_jq_cpp_cases TEST_PREFIX jq_port_cpp.
    PROPERTIES ENVIRONMENT TOOL_BIN_EXE_jq=${E2E_JQ})
endif()
