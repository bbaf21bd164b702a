#!/usr/bin/env bash
# Stop signals, crashes and the hang notice, end to end on POSIX.
#
#   signal_cases.sh <new_alarm_intake> <e2e_crash_tests> <hang> <work dir>
#
# new_alarm_intake runs against `hang` as its tool (it never ends, and writes its pid into
# HANG_PID_DIR), so tests are still running when the signal comes. Every case checks how the
# runner ended, what it wrote to standard error, and, where tools ran, that no tool process and
# no scratch directory outlived it.
set -uo pipefail

intake=$1
crash_tests=$2
hang=$3
work=$4

# Job control: a background job of a script otherwise starts with SIGINT ignored, and the
# runner rightly keeps a signal that its parent chose to ignore.
set -m
ulimit -c 0

source "$(dirname "$0")/lib.sh"

# interrupt_case SIGNAL STATUS [PATTERN]: the runner on two hanging tools, stopped by SIGNAL;
# standard error must match PATTERN (by default the line of an interruption).
interrupt_case() {
  local signal=$1 status=$2
  local pattern=${3:-"^interrupted by SIG$signal while running: [a-z_]+, [a-z_]+\$"}
  case_name="intake $signal"
  local dir=$work/$signal
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  pids=$dir/pids
  TMPDIR=$dir/tmp TOOL_BIN_EXE_vesk=$hang HANG_PID_DIR=$pids TEST_ALLOW_UNSTABLE=1 \
    "$intake" --format json -Z unstable-options --test-threads 2 \
    >"$dir/out" 2>"$dir/err" &
  local runner=$!
  if ! wait_for '(( $(pid_count "$pids") >= 2 ))'; then
    fail "the tools never started"
  fi
  kill "-$signal" "$runner"
  wait "$runner"
  local actual=$?
  [[ $actual == "$status" ]] || fail "exit status $actual, expected $status"
  grep -Eq "$pattern" "$dir/err" ||
    fail "no line naming the running tests: $(cat "$dir/err")"
  # The JSON stream so far: whole lines only.
  if [[ -s $dir/out && $(tail -c1 "$dir/out" | od -An -c | tr -d ' ') != '\n' ]]; then
    fail "the report ends inside a line"
  fi
  if grep -qv '^{ .* }$' "$dir/out"; then
    fail "a report line is not a whole JSON object: $(cat "$dir/out")"
  fi
  expect_empty "$dir/tmp"
  expect_all_gone "$pids"
}

# crash_case NAME STATUS PATTERN ARGS...: e2e_crash_tests with ARGS must end with STATUS and
# write a line matching PATTERN.
crash_case() {
  case_name=$1
  local status=$2 pattern=$3
  shift 3
  local dir=$work/$case_name
  rm -rf "$dir" && mkdir -p "$dir"
  "$crash_tests" --include-ignored --exact "$@" >"$dir/out" 2>"$dir/err" &
  local runner=$!
  # The crashing test may be started after a hanging one; both are named either way.
  wait "$runner"
  local actual=$?
  [[ $actual == "$status" ]] || fail "exit status $actual, expected $status"
  grep -Eq "$pattern" "$dir/err" || fail "no crash line: $(cat "$dir/err")"
}

hang_notice_case() {
  case_name="hang notice"
  local dir=$work/hang_notice
  rm -rf "$dir" && mkdir -p "$dir"
  TEST_TIMEOUT=2 TEST_WARNINGS_OUTPUT_FILE=$dir/warnings \
    "$crash_tests" --include-ignored --exact hangs >"$dir/out" 2>"$dir/err" &
  local runner=$!
  if ! wait_for "grep -q '^note: TEST_TIMEOUT' '$dir/err'"; then
    fail "no hang notice"
  fi
  kill -TERM "$runner"
  wait "$runner"
  local actual=$?
  [[ $actual == 143 ]] || fail "exit status $actual, expected 143"
  grep -Eq '^note: TEST_TIMEOUT of 2 s nearly reached; tests still running: hangs \([0-9]+\.[0-9] s; running no tool\)$' \
    "$dir/err" || fail "unexpected notice: $(cat "$dir/err")"
  grep -q '^interrupted by SIGTERM while running: hangs$' "$dir/err" ||
    fail "no interruption line: $(cat "$dir/err")"
  # A build system's warnings file gets the same notice, byte for byte.
  [[ $(cat "$dir/warnings" 2>&1) == "$(grep '^note: TEST_TIMEOUT' "$dir/err")" ]] ||
    fail "warnings file: $(cat "$dir/warnings" 2>&1)"
}

trap 'kill_listed "$work" "$hang"' EXIT

interrupt_case INT 130
interrupt_case TERM 143
interrupt_case HUP 129
# A crash signal sent from outside takes the crash path: its cleanups must work as well.
interrupt_case SEGV 139 \
  '^crashed with SIGSEGV \(invalid memory access\) outside any test; tests running: [a-z_]+, [a-z_]+$'

crash_case segfault 139 \
  '^crashed with SIGSEGV \(invalid memory access\) in test segfaults; tests running: .*segfaults' \
  segfaults hangs --test-threads 2
crash_case segfault_beside_hang 139 \
  '^crashed with SIGSEGV \(invalid memory access\) in test segfaults; tests running: (hangs, segfaults|segfaults, hangs)$' \
  hangs segfaults --test-threads 2
crash_case abort 134 '^crashed with SIGABRT \(aborted\) in test aborts; tests running: aborts$' \
  aborts --test-threads 1

hang_notice_case

finish "signal cases"
