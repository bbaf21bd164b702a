#!/usr/bin/env bash
# Under Wine: a runner killed from outside (SIGKILL to its Wine process, so nothing of ours runs)
# must not leave its tool processes behind; the job object they were started in ends them. Then
# Ctrl+C (Wine turns SIGINT into the console event), with plain tools and with tools that hold a
# file open in their home: the line naming the running tests, status 0xC000013A (Wine hands its
# low byte, 58, to its Unix parent), no tool left and nothing left in the temporary directory.
# Last, Ctrl+C while eight scratch trees hold files that nothing closes before the process ends:
# the whole stop shares one deadline, so it ends by itself inside the 5 s a console close allows
# (timeout(1) ends it then, as the system would), counting the trees it could not remove. And a
# second Ctrl+C while the report waits on a reader that never reads: the first one ends the tool
# and removes the scratch tree, the second ends the runner.
#
#   job_object_case.sh <wine> <new_alarm_intake.exe> <hang.exe> <work dir> <e2e_crash_tests.exe>
#                      <e2e_stop_tests.exe>
set -uo pipefail

wine=$1
intake=$2
hang=$3
work=$4
crash_tests=$5
stop_tests=$6
source "$(dirname "$0")/lib.sh"

rm -rf "$work" && mkdir -p "$work/pids" "$work/tmp"
export WINEDEBUG=-all HANG_PID_DIR=$work/pids TMP=$work/tmp TEMP=$work/tmp
export TOOL_BIN_EXE_vesk=$hang


case_name="SIGKILL"
"$wine" "$intake" --test-threads 2 >"$work/out" 2>"$work/err" &
if ! wait_for '(( $(pid_count "$HANG_PID_DIR") >= 2 ))' 600; then
  fail "the tools never started"
  ours hang.exe | xargs -r kill -KILL
  finish "job object cases"
fi
tools=$(ours hang.exe)
[[ -n $tools ]] || fail "no tool process found"
ours new_alarm_intake.exe | xargs -r kill -KILL
expect_ours_end hang.exe "the runner"
# The runner had no chance to remove its trees; start the next case clean.
rm -rf "$work/tmp" && mkdir -p "$work/tmp"

# Job control, so the background runner does not start with SIGINT ignored.
set -m
for hold in "" held; do
  case_name="Ctrl+C${hold:+, a file held open}"
  rm -f "$HANG_PID_DIR"/*
  HANG_HOLD_FILE=$hold "$wine" "$intake" --test-threads 2 >"$work/out" 2>"$work/err" &
  runner=$!
  if ! wait_for '(( $(pid_count "$HANG_PID_DIR") >= 2 ))' 600; then
    fail "the tools never started"
    ours hang.exe | xargs -r kill -KILL
    continue
  fi
  kill -INT "$runner"
  wait "$runner"
  status=$?
  [[ $status == 58 ]] || fail "Ctrl+C status $status, expected 58"
  grep -Eq '^interrupted by Ctrl\+C while running: [a-z_]+, [a-z_]+$' "$work/err" ||
    fail "no line naming the running tests: $(cat "$work/err")"
  expect_ours_end hang.exe "Ctrl+C"
  expect_empty "$work/tmp"
done

case_name="Ctrl+C, eight trees held"
held=$work/held_trees
rm -rf "$held" && mkdir -p "$held/ready" "$held/tmp"
HANG_PID_DIR=$held/ready TEST_TMPDIR=$held/tmp "$wine" "$crash_tests" --include-ignored \
  --exact holds_files_in_trees >"$held/out" 2>"$held/err" &
runner=$!
if wait_for '(( $(pid_count "$held/ready") >= 1 ))' 600; then
  started=$SECONDS
  kill -INT "$runner"
  if ! timeout 5 tail --pid="$runner" -s 0.1 -f /dev/null; then
    fail "the stop outlived the 5 s of a console close"
    kill -KILL "$runner"
  fi
  wait "$runner"
  status=$?
  echo "$case_name: the stop took about $((SECONDS - started)) s"
  [[ $status == 58 ]] || fail "Ctrl+C status $status, expected 58: $(cat "$held/err")"
  grep -qxF "interrupted by Ctrl+C while running: holds_files_in_trees" "$held/err" ||
    fail "no line naming the running test: $(cat "$held/err")"
  # The stop's pass and the exit's may share the trees out: their counts add up.
  left=$(awk '/^note: the crash cleanup could not remove [0-9]+ directory trees?$/ { n += $8 }
    END { print n + 0 }' "$held/err")
  [[ $left == 8 ]] || fail "$left trees counted as left, expected 8: $(cat "$held/err")"
else
  fail "the trees were never held"
  kill -KILL "$runner"
  wait "$runner"
fi

case_name="a second Ctrl+C, the report waiting on a reader"
blocked=$work/blocked
rm -rf "$blocked" && mkdir -p "$blocked/pids" "$blocked/tmp"
mkfifo "$blocked/fifo"
exec 3<>"$blocked/fifo"
HANG_PID_DIR=$blocked/pids TEST_TMPDIR=$blocked/tmp STOP_TOOL=$hang "$wine" "$stop_tests" \
  --include-ignored --exact runs_a_tool floods --test-threads 2 --nocapture \
  >"$blocked/fifo" 2>"$blocked/err" &
runner=$!
if wait_for '(( $(pid_count "$blocked/pids") >= 1 ))' 600; then
  kill -INT "$runner"
  wait_for '[[ -z $(find "$blocked/tmp" -mindepth 1) ]]' 600 ||
    fail "the scratch tree stayed after the first Ctrl+C"
  HANG_PID_DIR=$blocked/pids expect_ours_end hang.exe "the first Ctrl+C"
  kill -INT "$runner"
  if wait_for "process_gone $runner" 600; then
    wait "$runner"
    status=$?
    [[ $status == 58 ]] || fail "second Ctrl+C status $status, expected 58: $(cat "$blocked/err")"
  else
    fail "the second Ctrl+C did not end the runner"
    kill -KILL "$runner"
    wait "$runner"
  fi
else
  fail "the tool never started"
  kill -KILL "$runner"
  wait "$runner"
fi
exec 3<&-
finish "job object cases"
