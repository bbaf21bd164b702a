# The environment of an end-to-end run, shared by the scripts that run built programs. It is set
# in the script's own process rather than through `cmake -E env`, which would hide how the
# program ended (an abort shows as its own status 1).

# Clears the runner's own variables and those of a build system's test protocol, so the caller's
# environment (the suite may itself run under such a build system) cannot change the result, and
# keeps Wine quiet.
function(clear_runner_environment)
  foreach(name TEST_NOCAPTURE TEST_THREADS TEST_SHUFFLE TEST_SHUFFLE_SEED TEST_ALLOW_UNSTABLE
          TEST_BACKTRACE TEST_REPORT_FILE NO_COLOR
          TEST_TOTAL_SHARDS TEST_SHARD_INDEX TEST_SHARD_STATUS_FILE TEST_PREMATURE_EXIT_FILE
          TEST_TMPDIR XML_OUTPUT_FILE TESTBRIDGE_TEST_ONLY TESTBRIDGE_TEST_RUNNER_FAIL_FAST
          TEST_FAIL_IF_NO_TESTS TOOLCHECK_UPDATE_GOLDEN TOOLCHECK_KEEP_SCRATCH)
    unset(ENV{${name}})
  endforeach()
  set(ENV{WINEDEBUG} -all)
endfunction()

# Sets each NAME=VALUE of the list `assignments`; the value may itself hold "=".
function(apply_environment assignments)
  foreach(assignment IN LISTS assignments)
    string(FIND "${assignment}" "=" eq)
    string(SUBSTRING "${assignment}" 0 ${eq} name)
    math(EXPR value_start "${eq} + 1")
    string(SUBSTRING "${assignment}" ${value_start} -1 value)
    set(ENV{${name}} "${value}")
  endforeach()
endfunction()
