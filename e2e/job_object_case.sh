#!/usr/bin/env bash
# Under Wine: a runner killed from outside (SIGKILL to its Wine process, so nothing of ours runs)
# must not leave its tool processes behind; the job object they were started in ends them. Then
# Ctrl+C (Wine turns SIGINT into the console event): the line naming the running tests, status
# 0xC000013A (Wine hands its low byte, 58, to its Unix parent), and no tool left.
#
#   job_object_case.sh <wine> <new_alarm_intake.exe> <hang.exe> <work dir>
set -uo pipefail

wine=$1
intake=$2
hang=$3
work=$4

rm -rf "$work" && mkdir -p "$work/pids" "$work/tmp"
export WINEDEBUG=-all HANG_PID_DIR=$work/pids TMP=$work/tmp TEMP=$work/tmp
export TOOL_BIN_EXE_vesk=$hang

# Our processes whose command line mentions $1: the environment carries this run's pid dir,
# which tells them from other runs of the same programs.
ours() {
  local pid
  for pid in $(pgrep -f "$1"); do
    if { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "HANG_PID_DIR=$HANG_PID_DIR"; then
      echo "$pid"
    fi
  done
}

wait_for() {
  local i
  for ((i = 0; i < 600; i++)); do
    if eval "$1"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

"$wine" "$intake" --test-threads 2 >"$work/out" 2>"$work/err" &
if ! wait_for '(( $(find "$HANG_PID_DIR" -type f | wc -l) >= 2 ))'; then
  echo "FAIL: the tools never started" >&2
  ours hang.exe | xargs -r kill -KILL
  exit 1
fi
tools=$(ours hang.exe)
[[ -n $tools ]] || { echo "FAIL: no tool process found" >&2; exit 1; }
ours new_alarm_intake.exe | xargs -r kill -KILL
if ! wait_for '[[ -z $(ours hang.exe) ]]'; then
  echo "FAIL: tool processes outlived the runner: $(ours hang.exe)" >&2
  ours hang.exe | xargs -r kill -KILL
  exit 1
fi
echo "the tools ended with the runner"

# Job control, so the background runner does not start with SIGINT ignored.
set -m
rm -f "$HANG_PID_DIR"/*
"$wine" "$intake" --test-threads 2 >"$work/out" 2>"$work/err" &
runner=$!
if ! wait_for '(( $(find "$HANG_PID_DIR" -type f | wc -l) >= 2 ))'; then
  echo "FAIL: the tools never started" >&2
  ours hang.exe | xargs -r kill -KILL
  exit 1
fi
kill -INT "$runner"
wait "$runner"
status=$?
failed=0
[[ $status == 58 ]] || { echo "FAIL: Ctrl+C status $status, expected 58" >&2; failed=1; }
grep -Eq '^interrupted by Ctrl\+C while running: [a-z_]+, [a-z_]+$' "$work/err" ||
  { echo "FAIL: no line naming the running tests: $(cat "$work/err")" >&2; failed=1; }
if ! wait_for '[[ -z $(ours hang.exe) ]]'; then
  echo "FAIL: tool processes outlived Ctrl+C: $(ours hang.exe)" >&2
  ours hang.exe | xargs -r kill -KILL
  failed=1
fi
exit $failed
