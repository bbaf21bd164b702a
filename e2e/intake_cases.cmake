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

# --ensure-time judges a check by its time once it has ended; it ends no tool. With a critical
# limit of 0 ms every check reaches it: the passing checks are time-limit failures, the failing
# ones keep their own failure and message, in each format and in the result log.
set(ensure_time_args --ensure-time -Z unstable-options --test-threads 1)
set(ensure_time_form_pretty)
set(ensure_time_form_terse -q)
set(ensure_time_form_json --format json)
set(ensure_time_form_junit --format junit)
foreach(tool IN ITEMS passing failing)
  set(tool_env)
  if(tool STREQUAL "failing")
    set(tool_env ${intake_failing_tool})
  endif()
  foreach(form IN ITEMS pretty terse json junit)
    set(name ensure_time_${tool}_${form})
    set(extra)
    if(form STREQUAL "terse")
      set(extra --logfile ${name}.txt LOGFILE ${name}.txt)
    elseif(form STREQUAL "pretty" AND tool STREQUAL "passing")
      # The warnings case's report, which the warnings file leaves as it is.
      set(extra SAME_AS driver_warnings_critical)
    endif()
    e2e_case(${name} STATUS 101 PROGRAM new_alarm_intake
      ARGS ${ensure_time_args} ${ensure_time_form_${form}} ${extra}
      ENV TEST_ALLOW_UNSTABLE=1 TEST_TIME_INTEGRATION=0,0 ${tool_env} STDERR)
  endforeach()
endforeach()

e2e_case(intake_show_output STATUS 0 PROGRAM new_alarm_intake
  ARGS --show-output --test-threads 1 STDERR)
e2e_case(intake_logfile STATUS 0 PROGRAM new_alarm_intake
  ARGS --test-threads 1 --logfile intake_results.log LOGFILE intake_results.log)
# Without --test there is nothing to run: every check is reported ignored.
e2e_case(intake_bench STATUS 0 PROGRAM new_alarm_intake ARGS --bench STDERR)

# A thread count that is not a positive integer stops the runner before anything is reported.
e2e_case(intake_threads_zero STATUS 101 PROGRAM new_alarm_intake ENV TEST_THREADS=0 STDERR)
e2e_case(intake_threads_text STATUS 101 PROGRAM new_alarm_intake ENV TEST_THREADS=abc STDERR)
