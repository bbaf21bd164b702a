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
          TEST_FAIL_IF_NO_TESTS TEST_RETRIES TEST_REPEAT TEST_WARNINGS_OUTPUT_FILE
          TEST_INFRASTRUCTURE_FAILURE_FILE TEST_UNDECLARED_OUTPUTS_DIR TOOLCHECK_UPDATE_GOLDEN
          TOOLCHECK_KEEP_SCRATCH GITHUB_ACTIONS TEST_ANNOTATIONS)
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

# Validates the JUnit report file `xml_file` against `schema` with xmllint, apart from the
# per-test `file` and `line` attributes, which CI tools read and the schema does not list: a
# copy without them (beside the file, ".schema_view.xml" added) is what gets validated. Sets
# `valid_var` to xmllint's status and `errors_var` to what it said.
function(validate_junit_file xml_file schema valid_var errors_var)
  find_program(xmllint NAMES xmllint REQUIRED)
  file(READ "${xml_file}" xml)
  string(REGEX REPLACE " file=\"[^\"]*\" line=\"[0-9]+\"" "" xml "${xml}")
  file(WRITE "${xml_file}.schema_view.xml" "${xml}")
  execute_process(
    COMMAND "${xmllint}" --noout --schema "${schema}" "${xml_file}.schema_view.xml"
    RESULT_VARIABLE valid
    ERROR_VARIABLE errors)
  set(${valid_var} "${valid}" PARENT_SCOPE)
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()
