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

# A tool that cannot be found, and a scratch base that cannot be used, fail every check as they
# always did (the same report), and each check names the infrastructure as the cause.
e2e_case(driver_infrastructure_tool_missing STATUS 101 PROGRAM new_alarm_intake
  ARGS --test-threads 1
  ENV TOOL_BIN_EXE_vesk=no-such-vesk
      TEST_INFRASTRUCTURE_FAILURE_FILE=driver_infrastructure_tool_missing.txt
  SAME_AS intake_tool_missing STDERR LOGFILE driver_infrastructure_tool_missing.txt)
# The OS words the error differently on Windows, and it is part of the description.
if(NOT WIN32)
  e2e_case(driver_infrastructure_scratch_base STATUS 101 PROGRAM new_alarm_intake
    ARGS --test-threads 1
    ENV TEST_TMPDIR=no-such-directory
        TEST_INFRASTRUCTURE_FAILURE_FILE=driver_infrastructure_scratch_base.txt
    STDERR LOGFILE driver_infrastructure_scratch_base.txt)
endif()

# Each failing check's scratch directory moves under the outputs directory, named after the
# check, with the same report; nothing stays in the scratch base. A passing run keeps nothing.
e2e_case(driver_outputs_failing STATUS 101 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV ${intake_failing_tool} TEST_TMPDIR=driver_outputs_failing
      TEST_UNDECLARED_OUTPUTS_DIR=driver_outputs_failing/outputs
  SAME_AS intake_tool_fails STDERR DIRECTORY driver_outputs_failing)
e2e_case(driver_outputs_passing STATUS 0 PROGRAM new_alarm_intake ARGS --test-threads 1
  ENV TEST_TMPDIR=driver_outputs_passing
      TEST_UNDECLARED_OUTPUTS_DIR=driver_outputs_passing/outputs
  SAME_AS intake_run STDERR DIRECTORY driver_outputs_passing)
