#!/usr/bin/env bash
# Deadlines end to end: a test whose tool never ends, stopped by the run's outside limit
# (TEST_TIMEOUT, under GNU timeout with a longer limit; a critical time limit ends nothing). One
# table; after every row: the run ended by itself as a time-limit failure, its reports are
# whole, and no tool process (nor its child) and no scratch directory is left.
#
#   deadline_cases.sh <e2e_deadline_tests> <bin dir with hang[, hang_tree]> <work dir> [wine]
set -uo pipefail

program=$1
bin=$2
work=$3
wine=${4:-}
source "$(dirname "$0")/lib.sh"

launcher=()
suffix=
if [[ -n $wine ]]; then
  launcher=("$wine")
  suffix=.exe
  export WINEDEBUG=-all
fi

# The check of a row's output directory.
reports_whole() {
  if grep -qv '^{ .* }$' "$1/out"; then
    fail "a report line is not a whole JSON object: $(cat "$1/out")"
  fi
  grep -q '^{ "type": "test", "name": "hangs_in_a_tool", "event": "failed", "reason": "time limit exceeded" }$' \
    "$1/out" || fail "no time-limit failure event: $(cat "$1/out")"
  tail -n1 "$1/out" | grep -q '^{ "type": "suite", "event": "failed", "passed": 1, "failed": 1,' ||
    fail "the suite's last event is missing: $(cat "$1/out")"
  # The notice names the test's tool: its command line and pid, byte for byte with the times
  # and the pid masked; the pid is the tool's own.
  local notice expected
  notice=$(grep '^note: TEST_TIMEOUT' "$1/err")
  expected="note: TEST_TIMEOUT of 3 s nearly reached; tests still running: hangs_in_a_tool (T s; running \`$deadline_tool\` pid P for T s)"
  [[ $(sed -E 's/[0-9]+\.[0-9] s/T s/g; s/pid [0-9]+/pid P/' <<<"$notice") == "$expected" ]] ||
    fail "unexpected hang notice: $(cat "$1/err")"
  if [[ -z $wine ]]; then
    local pid=${notice##* pid }
    pid=${pid%% *}
    [[ -e $1/pids/$pid ]] || fail "the notice's pid $pid is not the tool's: $(ls "$1/pids")"
  fi
  if [[ ! -f $1/report.xml ]]; then
    fail "no XML_OUTPUT_FILE"
    return
  fi
  if command -v xmllint >/dev/null && ! xmllint --noout "$1/report.xml"; then
    fail "XML_OUTPUT_FILE is not well-formed: $(cat "$1/report.xml")"
  fi
  grep -Eq 'name="hangs_in_a_tool"[^>]*>[^<]*<failure[^>]*type="timeout"' "$1/report.xml" ||
    fail "XML_OUTPUT_FILE lacks the time-limit failure: $(cat "$1/report.xml")"
}

# A test started after the notice: its tool is ended as it starts, so it too fails by the time
# limit, and the run still ends by itself.
started_later_ended() {
  grep -q '^{ "type": "test", "name": "hangs_in_a_tool", "event": "failed", "reason": "time limit exceeded" }$' \
    "$1/out" || fail "no time-limit failure event: $(cat "$1/out")"
  grep -q '^{ "type": "test", "name": "hangs_in_a_tool_if_given_one", "event": "failed", "reason": "time limit exceeded" }$' \
    "$1/out" || fail "the test started later did not fail by the time limit: $(cat "$1/out")"
  tail -n1 "$1/out" | grep -q '^{ "type": "suite", "event": "failed", "passed": 1, "failed": 2,' ||
    fail "the suite's last event is missing: $(cat "$1/out")"
}

# deadline_case NAME TOOL CHECK ENV ARGS...
#   TOOL   the never-ending tool in the bin dir (hang_tree: it and its child must start)
#   CHECK  the check of standard output and the reports
#   ENV    space-separated NAME=VALUE settings on top of the case's own
# The run must end by itself with status 101, well inside GNU timeout's 120 s.
deadline_case() {
  case_name=$1
  local tool=$2 check=$3 env=$4
  shift 4
  local dir=$work/$case_name
  deadline_tool=$bin/$tool$suffix
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  # Wine keeps its server's socket under TMPDIR: the Windows side reads TMP and TEMP.
  local temp=(TMPDIR="$dir/tmp")
  [[ -n $wine ]] && temp=(TMP="$dir/tmp" TEMP="$dir/tmp")
  # shellcheck disable=SC2086 # ENV is a list of words
  env "${temp[@]}" HANG_PID_DIR="$dir/pids" \
    DEADLINE_TOOL="$deadline_tool" TEST_ALLOW_UNSTABLE=1 XML_OUTPUT_FILE="$dir/report.xml" \
    $env timeout 120 "${launcher[@]}" "$program" -Z unstable-options --include-ignored --exact \
    hangs_in_a_tool passes_at_once "$@" >"$dir/out" 2>"$dir/err"
  local actual=$?
  [[ $actual == 101 ]] || fail "exit status $actual, expected 101: $(cat "$dir/err")"
  local started=1
  [[ $tool == hang_tree ]] && started=2
  (($(pid_count "$dir/pids") >= started)) || fail "only $(pid_count "$dir/pids") of $started tools started"
  "$check" "$dir"
  if [[ -n $wine ]]; then
    HANG_PID_DIR=$dir/pids expect_ours_end hang "the deadline"
  else
    expect_all_gone "$dir/pids"
  fi
  expect_empty "$dir/tmp"
}

trap 'kill_listed "$work" "$bin/hang"' EXIT

# The notice comes 2.7 s into the run; no time option is given.
deadline_case run_limit hang reports_whole "TEST_TIMEOUT=3" --format json --test-threads 2
deadline_case run_limit_tree hang_tree reports_whole "TEST_TIMEOUT=3" --format json \
  --test-threads 1
# One worker: the second hanging test starts only after the notice ended the first one's tool.
deadline_case run_limit_later hang started_later_ended "TEST_TIMEOUT=3" --format json \
  --test-threads 1 hangs_in_a_tool_if_given_one
# A tool whose child left its process group, as a daemon does (POSIX only).
if [[ -z $wine ]]; then
  deadline_case run_limit_daemon hang_tree reports_whole "TEST_TIMEOUT=3 HANG_TREE_SETSID=1" \
    --format json --test-threads 1
fi

finish "deadline cases"
