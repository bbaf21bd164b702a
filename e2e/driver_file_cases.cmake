# End-to-end cases of the files a build system reads besides the reports (included by
# CMakeLists.txt), set as such a build system sets them: warnings, infrastructure failures and
# the undeclared outputs directory.

# Every check reaches a warn limit of 0 ms (and, enforced, a critical limit of 0 ms): one line
# each in the warnings file. Without the file the console report is the same.
set(driver_timing TEST_ALLOW_UNSTABLE=1 TEST_TIME_INTEGRATION=0,3600000)
e2e_case(driver_warnings STATUS 0 PROGRAM new_alarm_intake
  ARGS --report-time -Z unstable-options --test-threads 1
  ENV ${driver_timing} TEST_WARNINGS_OUTPUT_FILE=driver_warnings.txt
  STDERR LOGFILE driver_warnings.txt)
e2e_case(driver_warnings_console STATUS 0 PROGRAM new_alarm_intake
  ARGS --report-time -Z unstable-options --test-threads 1
  ENV ${driver_timing} SAME_AS driver_warnings STDERR)
e2e_case(driver_warnings_critical STATUS 101 PROGRAM new_alarm_intake
  ARGS --ensure-time -Z unstable-options --test-threads 1
  ENV TEST_ALLOW_UNSTABLE=1 TEST_TIME_INTEGRATION=0,0
      TEST_WARNINGS_OUTPUT_FILE=driver_warnings_critical.txt
  STDERR LOGFILE driver_warnings_critical.txt)
# A warnings file that cannot be written is named once, however many warnings there are, and
# the run's result stands.
e2e_case(driver_warnings_nowhere STATUS 0 PROGRAM new_alarm_intake
  ARGS --report-time -Z unstable-options --test-threads 1
  ENV ${driver_timing} TEST_WARNINGS_OUTPUT_FILE=no-such-directory/warnings.txt ${os_error_text})
