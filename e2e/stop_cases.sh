#!/usr/bin/env bash
# Stops end to end on POSIX, as drivers cause them: a signal, GNU timeout (which signals the
# runner and then its whole group), two signals a few milliseconds apart, a reader that closes
# the pipe, a test that calls exit(). One table; after every row: the stated status and line,
# nothing left in the private temporary directory or the outputs directory, and no process of
# the case alive.
#
#   stop_cases.sh <new_alarm_intake> <e2e_stop_tests> <bin dir with hang, hang_tree> <work dir>
set -uo pipefail

intake=$1
stop_tests=$2
bin=$3
work=$4
source "$(dirname "$0")/lib.sh"

# Job control: a background job of a script otherwise starts with SIGINT ignored, and the
# runner rightly keeps a signal that its parent chose to ignore. Each job gets its own group,
# so timeout's signal to its group reaches the runner and not this script.
set -m
ulimit -c 0

# Drivers: how the stop is delivered to the runner (or its wrapper) with process id $1.
by_int() { kill -INT "$1"; }
by_term() { kill -TERM "$1"; }
by_hup() { kill -HUP "$1"; }
# Two signals a few milliseconds apart: the second may skip the report, never the cleanup.
by_two_terms() {
  kill -TERM "$1"
  sleep 0.003
  kill -TERM "$1" 2>/dev/null
}
# $1 is GNU timeout: on SIGTERM it signals the runner, then the group they share.
by_timeout() { kill -TERM "$1"; }
by_nothing() { :; }
by_quit() { kill -QUIT "$1"; }

# Checks of standard output.
any_out() { :; }
# The JSON stream so far: whole lines only.
whole_json_lines() {
  if grep -qv '^{ .* }$' "$1"; then
    fail "a report line is not a whole JSON object: $(cat "$1")"
  fi
  ends_with_newline "$1"
}
ends_with_newline() {
  if [[ -s $1 && $(tail -c1 "$1" | od -An -c | tr -d ' ') != '\n' ]]; then
    fail "the report ends inside a line: $(cat "$1")"
  fi
}
# A repeated run stopped in its first round: no round after it.
first_round_only() {
  whole_json_lines "$1"
  [[ $(grep -c '"event": "round"' "$1") == 1 ]] || fail "a round after the stop: $(cat "$1")"
}
nothing_out() { [[ ! -s $1 ]] || fail "a report on standard output: $(cat "$1")"; }

# stop_case NAME STATUS LINE ABSENT DRIVER TOOLS OUT_CHECK ENV PROGRAM ARGS...
#   STATUS  the runner's (or the wrapper's) exit status, an extended regular expression
#   LINE    what standard error must hold (extended regular expression; empty: anything)
#   ABSENT  what standard error must not hold (empty: no such check)
#   TOOLS   how many tool processes must have started before the driver acts
#   ENV     space-separated NAME=VALUE settings on top of the case's own
stop_case() {
  case_name=$1
  local status=$2 line=$3 absent=$4 driver=$5 tools=$6 out_check=$7 env=$8 program=$9
  shift 9
  local dir=$work/$case_name
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids" "$dir/outputs"
  local launcher=()
  [[ $driver == by_timeout ]] && launcher=(timeout 600)
  # shellcheck disable=SC2086 # ENV is a list of words
  env TMPDIR="$dir/tmp" HANG_PID_DIR="$dir/pids" TOOL_BIN_EXE_vesk="$bin/hang" \
    STOP_TOOL="$bin/hang" TEST_ALLOW_UNSTABLE=1 TEST_UNDECLARED_OUTPUTS_DIR="$dir/outputs" $env \
    "${launcher[@]}" "$program" "$@" >"$dir/out" 2>"$dir/err" &
  local runner=$!
  if ! wait_for "(( \$(pid_count '$dir/pids') >= $tools ))"; then
    fail "the tools never started"
  fi
  "$driver" "$runner"
  wait "$runner"
  local actual=$?
  [[ $actual =~ ^($status)$ ]] || fail "exit status $actual, expected $status"
  if [[ -n $line ]] && ! grep -Eq "$line" "$dir/err"; then
    fail "standard error lacks /$line/: $(cat "$dir/err")"
  fi
  if [[ -n $absent ]] && grep -Eq "$absent" "$dir/err"; then
    fail "standard error holds /$absent/: $(cat "$dir/err")"
  fi
  # Each tree is removed once, by the stop's cleanup or by its owner: none is counted as left.
  ! grep -q 'could not remove' "$dir/err" || fail "a tree counted as left: $(cat "$dir/err")"
  "$out_check" "$dir/out"
  expect_all_gone "$dir/pids"
  expect_empty "$dir/tmp"
  # A check the stop cut short did not fail: nothing of it is kept as a failure's output.
  expect_empty "$dir/outputs"
}

# A reader that closes the pipe after two lines: the write error ends the run (101) with its
# cleanups, not SIGPIPE. The real tool, so the run goes on writing after the reader left.
closed_pipe_case() {
  case_name="head -2"
  local dir=$work/head
  rm -rf "$dir" && mkdir -p "$dir/tmp"
  TMPDIR=$dir/tmp "$intake" --test-threads 1 2>"$dir/err" | head -2 >"$dir/out"
  local actual=${PIPESTATUS[0]}
  [[ $actual == 101 ]] || fail "exit status $actual, expected 101"
  grep -Eq '^error: io error when running tests: .*\(os error 32\)$' "$dir/err" ||
    fail "no I/O error line: $(cat "$dir/err")"
  expect_empty "$dir/tmp"
}

# A reader that holds the pipe open and never reads: once it is full, the runner's report writes
# block. The first SIGINT must still end the tool and remove the scratch directory at once;
# a second one then ends the runner.
blocked_reader_case() {
  case_name="blocked reader"
  local dir=$work/blocked
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  mkfifo "$dir/fifo"
  exec 3<>"$dir/fifo"
  TMPDIR=$dir/tmp HANG_PID_DIR=$dir/pids STOP_TOOL=$bin/hang "$stop_tests" --include-ignored \
    --exact runs_a_tool floods --test-threads 2 --nocapture >"$dir/fifo" 2>"$dir/err" &
  local runner=$!
  wait_for "(( \$(pid_count '$dir/pids') >= 1 ))" || fail "the tool never started"
  kill -INT "$runner"
  wait_for "[[ -z \$(find '$dir/tmp' -mindepth 1) ]]" || fail "the scratch directory stayed"
  expect_all_gone "$dir/pids"
  kill -INT "$runner" 2>/dev/null
  wait "$runner"
  local actual=$?
  exec 3<&-
  [[ $actual == 130 ]] || fail "exit status $actual, expected 130"
}

# A listing has nothing to stop, so it starts no thread to watch for a request: one that comes
# while the listing waits on a full pipe is taken when the listing is written, and the runner
# still ends as the signal would, with its line.
blocked_listing_case() {
  case_name="blocked listing"
  local dir=$work/listing
  rm -rf "$dir" && mkdir -p "$dir"
  mkfifo "$dir/fifo"
  exec 3<>"$dir/fifo"
  head -c 65536 /dev/zero >&3  # a pipe holds 64 KiB: the listing's first write waits
  "$intake" --list >"$dir/fifo" 2>"$dir/err" &
  local runner=$!
  # Waiting in a write, by the kernel's word or, failing that, by the system call's number.
  if ! wait_for "[[ \$(cat /proc/$runner/wchan 2>/dev/null) == *pipe_write ||
                  \$(cut -d' ' -f1 /proc/$runner/syscall 2>/dev/null) == 1 ]]"; then
    fail "the listing never waited on the pipe"
  fi
  kill -TERM "$runner"
  head -c 65536 <&3 >/dev/null
  wait "$runner"
  local actual=$?
  # The rest of the listing, to its end: a reader of its own, and no writer left once fd 3 goes.
  exec 4<"$dir/fifo"
  exec 3<&-
  cat <&4 >"$dir/out"
  exec 4<&-
  [[ $actual == 143 ]] || fail "exit status $actual, expected 143"
  grep -qx 'interrupted by SIGTERM; no test was running' "$dir/err" ||
    fail "standard error lacks the interrupted line: $(cat "$dir/err")"
  grep -qx '3 tests, 0 benchmarks' "$dir/out" || fail "the listing is not whole: $(cat "$dir/out")"
}

# A tool that asks on the terminal, with the runner at a real terminal (a pseudo-terminal from
# script): it has no controlling terminal, so its open of /dev/tty fails at once and the check
# ends; a tool in the runner's session would be stopped by SIGTTIN and wait until the timeout.
terminal_case() {
  case_name="tool asking on the terminal"
  local dir=$work/terminal
  rm -rf "$dir" && mkdir -p "$dir/tmp"
  TMPDIR=$dir/tmp timeout -k 5 60 script -qec \
    "'$stop_tests' --include-ignored --exact asks_on_the_terminal --color never" /dev/null \
    </dev/null >"$dir/out" 2>&1
  local actual=$?
  [[ $actual == 0 ]] || fail "exit status $actual, expected 0: $(cat "$dir/out")"
  grep -q 'test result: ok. 1 passed' "$dir/out" || fail "the check did not pass: $(cat "$dir/out")"
  expect_empty "$dir/tmp"
}

trap 'kill_listed "$work" "$bin/hang"' EXIT

two_running='[a-z_]+, [a-z_]+$'
json=(--format json -Z unstable-options --test-threads 2)
while IFS=';' read -r name status line absent driver tools out_check env args; do
  [[ -z $name || $name == \#* ]] && continue
  program=$intake
  if [[ $args == stop_tests* ]]; then
    program=$stop_tests
    args=${args#stop_tests}
  fi
  # shellcheck disable=SC2086 # ARGS is a list of words
  stop_case "$name" "$status" "$line" "$absent" "$driver" "$tools" "$out_check" "$env" \
    "$program" $args
done <<TABLE
# name;status;stderr line;not on stderr;driver;tools;stdout check;env;arguments
SIGINT;130;^interrupted by SIGINT while running: $two_running;;by_int;2;whole_json_lines;;${json[*]}
SIGTERM;143;^interrupted by SIGTERM while running: $two_running;;by_term;2;whole_json_lines;;${json[*]}
SIGHUP;129;^interrupted by SIGHUP while running: $two_running;;by_hup;2;whole_json_lines;;${json[*]}
timeout;124|143;^interrupted by SIGTERM while running: $two_running;;by_timeout;2;whole_json_lines;;${json[*]}
two signals;143;;;by_two_terms;2;whole_json_lines;;${json[*]}
tool with a child;130;^interrupted by SIGINT while running: $two_running;;by_int;4;whole_json_lines;TOOL_BIN_EXE_vesk=$bin/hang_tree;${json[*]}
tool with a daemon;130;^interrupted by SIGINT while running: $two_running;;by_int;4;whole_json_lines;TOOL_BIN_EXE_vesk=$bin/hang_tree HANG_TREE_SETSID=1;${json[*]}
tool holding a file;130;^interrupted by SIGINT;;by_int;2;whole_json_lines;HANG_HOLD_FILE=held;${json[*]}
nocapture;130;^interrupted by SIGINT;panicked;by_int;2;any_out;;--nocapture --test-threads 2
pretty mid-line;130;^interrupted by SIGINT while running: [a-z_]+$;;by_int;1;ends_with_newline;;--test-threads 1
junit;130;^interrupted by SIGINT;;by_int;2;nothing_out;;--format junit -Z unstable-options --test-threads 2
repeat;130;^interrupted by SIGINT while running: $two_running;;by_int;2;first_round_only;TEST_REPEAT=3 TEST_RETRIES=2;${json[*]}
SIGQUIT;131;^crashed with SIGQUIT \(quit\) outside any test. tests running: $two_running;interrupted;by_quit;2;whole_json_lines;;${json[*]}
exit(0);101;^the process exited while running: (runs_a_tool, exits|exits, runs_a_tool)$;;by_nothing;1;any_out;;stop_tests --include-ignored --exact runs_a_tool exits --test-threads 2
quick_exit(0);101;^the process exited while running: (runs_a_tool, quick_exits|quick_exits, runs_a_tool)$;;by_nothing;1;any_out;;stop_tests --include-ignored --exact runs_a_tool quick_exits --test-threads 2
TABLE

closed_pipe_case
blocked_reader_case
blocked_listing_case
terminal_case

finish "stop cases"
