# End-to-end cases of new_alarm_intake run like a user (included by CMakeLists.txt).

# A stand-in for vesk that fails every run it is given: status 3 and a line on standard error.
# Both accepting checks fail on the status; the rejecting one fails for want of the diagnostic.
set(intake_failing_tool TOOL_BIN_EXE_vesk=$<TARGET_FILE:tool_double> TOOL_DOUBLE_STATUS=3
    "TOOL_DOUBLE_STDERR=vesk: out of alarms\\n")

# Captured: each failure's output, abort report included, is in the failures section.
e2e_case(intake_tool_fails STATUS 101 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV ${intake_failing_tool} STDERR)
# Not captured: the abort report goes to standard error as the check gives up.
e2e_case(intake_nocapture_fails STATUS 101 PROGRAM new_alarm_intake
  ARGS --nocapture --test-threads 1 stdin ENV ${intake_failing_tool} STDERR)

e2e_case(intake_show_output STATUS 0 PROGRAM new_alarm_intake
  ARGS --show-output --test-threads 1 STDERR)
e2e_case(intake_logfile STATUS 0 PROGRAM new_alarm_intake
  ARGS --test-threads 1 --logfile intake_results.log LOGFILE intake_results.log)
# Without --test there is nothing to run: every check is reported ignored.
e2e_case(intake_bench STATUS 0 PROGRAM new_alarm_intake ARGS --bench STDERR)

# A thread count that is not a positive integer stops the runner before anything is reported.
e2e_case(intake_threads_zero STATUS 101 PROGRAM new_alarm_intake ENV TEST_THREADS=0 STDERR)
e2e_case(intake_threads_text STATUS 101 PROGRAM new_alarm_intake ENV TEST_THREADS=abc STDERR)
