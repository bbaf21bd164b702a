#!/usr/bin/env bash
# What CI tools read of a run, end to end on Linux with the real readers: the JUnit report file
# validated by xmllint against the schema (apart from the per-test file and line, which the
# schema does not list) and read field by field by junitparser; the file of a run that GNU
# timeout stops; the workflow commands of a GitHub Actions job on standard output or error.
#
#   ci_report_cases.sh <e2e_fixture_tests> <e2e_stop_tests> <e2e_flaky_tests> <schema.xsd>
#                      <python3> <work dir>
# The python3 must have junitparser (Debian: python3-junitparser).
set -uo pipefail

source "$(dirname "$0")/lib.sh"

fixture=$(realpath "$1")
stop_tests=$(realpath "$2")
flaky_tests=$(realpath "$3")
schema=$(realpath "$4")
python=$5
work=$6
reader=$(dirname "$(realpath "$0")")/read_junit_report.py
host=$(uname -n)

setup_case() {
  case_name=$1
  dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
}

# valid_and_read FILE EXPECTED_JSON: the schema holds (file and line taken out) and junitparser
# reads every field as expected.
valid_and_read() {
  sed -E 's/ file="[^"]*" line="[0-9]+"//g' "$1" >"$1.schema_view.xml"
  xmllint --noout --schema "$schema" "$1.schema_view.xml" 2>"$dir/xmllint.err" ||
    fail "not valid against the schema: $(cat "$dir/xmllint.err")"
  printf '%s' "$2" >"$dir/expected.json"
  "$python" "$reader" "$1" "$dir/expected.json" 2>"$dir/reader.err" ||
    fail "junitparser read otherwise: $(cat "$dir/reader.err")"
  [[ -z $(find "$dir" -name '.*.tmp-*') ]] || fail "a temporary report file was left"
}

# --- The report file of a whole run --------------------------------------------------------

setup_case "whole run"
(cd "$dir" && exec env XML_OUTPUT_FILE=run.xml "$fixture" --test-threads 2 >out 2>err)
status=$?
[[ $status == 101 ]] || fail "exit status $status, expected 101"
testcase_json() { # NAME LINE RESULT SYSTEM_OUT [HAS]
  printf '"%s": {"classname": "unknown", "file": "e2e/fixture_tests.cpp", "line": %s, "result": %s, "system_out": %s, "has": "%s"}' \
    "$1" "$2" "$3" "$4" "${5:-}"
}
valid_and_read "$dir/run.xml" "{
  \"suite\": {\"tests\": 7, \"failures\": 1, \"errors\": 0, \"skipped\": 3, \"hostname\": \"$host\"},
  \"cases\": {
    $(testcase_json passes_quietly 15 null null),
    $(testcase_json prints_and_passes 17 null '"hello from a test\n"'),
    $(testcase_json fails_with_message 19 '["failure", null, "*"]' '"*"' 'about to fail\n\nthread '),
    $(testcase_json ignored_with_reason 24 '["skipped", "not ready", null]' null),
    $(testcase_json sleeps_briefly 26 null null),
    $(testcase_json waits_forever 29 '["skipped", null, null]' null),
    $(testcase_json terminates_process 37 '["skipped", null, null]' null)
  }}"

# A failure with the runner's own message: the message in the attribute and the body alike.
setup_case "failure message"
(cd "$dir" && exec env XML_OUTPUT_FILE=run.xml \
  "$stop_tests" --include-ignored --exact aborts_with_other_text >out 2>err)
status=$?
[[ $status == 101 ]] || fail "exit status $status, expected 101"
valid_and_read "$dir/run.xml" "{
  \"suite\": {\"tests\": 1, \"failures\": 1, \"errors\": 0, \"skipped\": 0, \"hostname\": \"$host\"},
  \"cases\": {\"aborts_with_other_text\": {\"classname\": \"unknown\",
    \"file\": \"e2e/stop_fixture_tests.cpp\", \"line\": $(grep -n 'RUNNER_TEST(aborts_with_other_text' \
      "$(dirname "$0")/stop_fixture_tests.cpp" | cut -d: -f1),
    \"result\": [\"failure\", \"*\", \"*\"], \"system_out\": \"*\", \"has\": \"other text, 100%: a\"}}}"

# --- A run stopped by GNU timeout -----------------------------------------------------------

# SIGINT from timeout while waits_forever runs: the file is put in place whole, the finished
# test as it ended, the running one as interrupted; no temporary file stays.
setup_case "timeout -s INT"
(cd "$dir" && exec timeout -s INT 3 env XML_OUTPUT_FILE=stopped.xml "$fixture" \
  --include-ignored --exact passes_quietly waits_forever --test-threads 2 >out 2>err)
status=$?
[[ $status == 124 ]] || fail "exit status $status, expected 124 (timed out)"
grep -qx 'interrupted by SIGINT while running: waits_forever' "$dir/err" ||
  fail "no interrupted line: $(cat "$dir/err")"
[[ $(tail -c 14 "$dir/stopped.xml") == '</testsuites>' ]] || fail "the file does not end whole"
valid_and_read "$dir/stopped.xml" "{
  \"suite\": {\"tests\": 2, \"failures\": 0, \"errors\": 1, \"skipped\": 0, \"hostname\": \"$host\"},
  \"cases\": {
    $(testcase_json passes_quietly 15 null null),
    $(testcase_json waits_forever 29 '["error", "interrupted by SIGINT", "interrupted by SIGINT"]' null)
  }}"

# --- Workflow commands ----------------------------------------------------------------------

fixture_line="::error file=e2e/fixture_tests.cpp,line=19,title=fails_with_message::about to fail%0A%0Athread 'fails_with_message' \\([0-9]+\\) panicked at e2e/fixture_tests.cpp:21:21:%0Athe check failed%0Anote: run with \`TEST_BACKTRACE=1\` environment variable to display a backtrace"
message_line="::error file=e2e/stop_fixture_tests.cpp,line=[0-9]+,title=aborts_with_other_text::panic did not contain expected string%0A +panic message: \"other text, 100%25: a\\\\nb\"%0A expected substring: \"the wanted text\""
flaky_line="::warning file=e2e/flaky_fixture_tests.cpp,line=[0-9]+,title=fails_once::passed on attempt 2 after failing: run 1%0A.*failed on run 1.*"
# annotation_case NAME ENV STREAM AFTER PROGRAM ARGS...: exactly one workflow command, matching
# the program's expected line, on STREAM (out, err, or none: nowhere), on the line right after
# one matching AFTER (empty: anywhere; END: as the last line); standard output stays whole JSON lines for JSON.
annotation_case() {
  setup_case "$1"
  local env=$2 stream=$3 after=$4 program=$5
  shift 5
  local expected=$fixture_line wanted_status=101
  [[ $program == "$stop_tests" ]] && expected=$message_line
  [[ $program == "$flaky_tests" ]] && expected=$flaky_line wanted_status=0
  mkdir "$dir/state"
  # shellcheck disable=SC2086 # ENV is a list of words
  env FLAKY_STATE_DIR="$dir/state" $env "$program" "$@" >"$dir/out" 2>"$dir/err"
  local status=$?
  [[ $status == "$wanted_status" ]] || fail "exit status $status, expected $wanted_status"
  local commands
  commands=$(cat "$dir/out" "$dir/err" | grep -c '^::')
  if [[ $stream == none ]]; then
    [[ $commands == 0 ]] || fail "workflow commands written: $(grep -h '^::' "$dir/out" "$dir/err")"
    return
  fi
  [[ $commands == 1 ]] || fail "$commands workflow commands, expected 1"
  grep -Eq "^$expected\$" "$dir/$stream" || fail "no such line on std$stream: $(cat "$dir/$stream")"
  if [[ $after == END ]]; then
    tail -n 1 "$dir/$stream" | grep -Eq "^$expected\$" ||
      fail "the command is not the last line: $(cat "$dir/$stream")"
  elif [[ -n $after ]]; then
    grep -E -A1 "$after" "$dir/$stream" | tail -1 | grep -Eq "^$expected\$" ||
      fail "the command does not follow /$after/: $(cat "$dir/$stream")"
  fi
  if [[ $* == *json* ]] && grep -qv '^{ .* }$' "$dir/out"; then
    fail "standard output is not whole JSON lines: $(cat "$dir/out")"
  fi
}

one_failure=(--exact fails_with_message passes_quietly)
while IFS=';' read -r name env stream after program args; do
  [[ -z $name || $name == \#* ]] && continue
  case $program in
    stop) program=$stop_tests ;;
    flaky) program=$flaky_tests ;;
    *) program=$fixture ;;
  esac
  # shellcheck disable=SC2086 # ARGS is a list of words
  annotation_case "$name" "$env" "$stream" "$after" "$program" $args
done <<TABLE
# name;env;stream;after;program;arguments
pretty, one worker;GITHUB_ACTIONS=true;out;^test fails_with_message \.\.\. FAILED$;fixture;${one_failure[*]} --test-threads 1
pretty, two workers;GITHUB_ACTIONS=true;out;^test fails_with_message \.\.\. FAILED$;fixture;${one_failure[*]} --test-threads 2
terse, after its end;GITHUB_ACTIONS=true;out;END;fixture;${one_failure[*]} -q --test-threads 2
escaped message;GITHUB_ACTIONS=true;out;;stop;--include-ignored --exact aborts_with_other_text
flaky, a warning;GITHUB_ACTIONS=true TEST_RETRIES=1;out;^test fails_once \.\.\. ok;flaky;--exact fails_once --test-threads 1
json keeps standard output;GITHUB_ACTIONS=true TEST_ALLOW_UNSTABLE=1;err;;fixture;${one_failure[*]} --format json -Z unstable-options
junit keeps standard output;GITHUB_ACTIONS=true TEST_ALLOW_UNSTABLE=1;err;;fixture;${one_failure[*]} --format junit -Z unstable-options
turned off;GITHUB_ACTIONS=true TEST_ANNOTATIONS=0;none;;fixture;${one_failure[*]}
outside GitHub Actions;GITHUB_ACTIONS=false;none;;fixture;${one_failure[*]}
TABLE

finish "CI report cases"
