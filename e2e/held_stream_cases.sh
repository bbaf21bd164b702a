#!/usr/bin/env bash
# A tool run's deadline holds when the tool exits at once and a child it started keeps its
# standard output open and sleeps: with .time_limit(1 s), and with TOOLCHECK_TIME_LIMIT=1 for a
# run that sets none, the check fails as ended at its time limit, the run ends by itself, and
# no process of the case is left. Natively each run goes into a private PID namespace where the
# machine allows it (the kit ends process groups), and the namespace's own /proc is looked at
# before the namespace ends; the run's time is shown, never judged. Under Wine also: the tool
# leaves a child holding only a file in its home (no pipe), on the kit's path and the intake's;
# the check passes or fails as the tool's status decides, and the home is gone after the run.
#
#   held_stream_cases.sh <e2e_held_stream_tests> <bin dir with hang, hang_tree> <work dir> [wine]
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
namespace=()
if [[ -z $wine ]] && unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
  namespace=(unshare --pid --fork --kill-child --mount-proc)
fi

# Runs the command (in the namespace, when there is one), then lists in $LEFT_FILE the case's
# processes (their ids in $HANG_PID_DIR) still running 10 s after it, natively (Wine's process
# ids are not the system's), and ends with the command's status.
# shellcheck disable=SC2016 # expanded by the inner shell
inner='
  "$@"
  status=$?
  source "$LIB"
  [[ -n $WINE ]] && exit $status
  for pid in $(ls "$HANG_PID_DIR"); do
    wait_for "process_gone $pid" 100 || echo "$pid" >>"$LEFT_FILE"
  done
  exit $status
'

# held_case NAME TEST ENV...: runs TEST alone with the settings ENV (NAME=VALUE words).
held_case() {
  case_name=$1
  local test=$2
  shift 2
  local dir=$work/$case_name
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  # Wine keeps its server's socket under TMPDIR, and sets TMP and TEMP itself: the Windows side
  # is given the scratch base through TEST_TMPDIR.
  local temp=(TMPDIR="$dir/tmp")
  [[ -n $wine ]] && temp=(TEST_TMPDIR="$dir/tmp")
  local started=$SECONDS
  env "${temp[@]}" HANG_PID_DIR="$dir/pids" HANG_TREE_EXIT=1 HELD_STREAM_TOOL="$bin/hang_tree$suffix" \
    LIB="$(dirname "$0")/lib.sh" LEFT_FILE="$dir/left" WINE="$wine" "$@" \
    timeout 120 "${namespace[@]}" bash -c "$inner" inner "${launcher[@]}" "$program" \
    --include-ignored --exact "$test" >"$dir/out" 2>"$dir/err"
  local actual=$?
  echo "$case_name: the run took about $((SECONDS - started)) s"
  [[ $actual == 101 ]] || fail "exit status $actual, expected 101: $(cat "$dir/out" "$dir/err")"
  (($(pid_count "$dir/pids") == 2)) || fail "only $(pid_count "$dir/pids") of 2 processes started"
  grep -qF "expected success, but the tool was ended at its time limit of 1 s" "$dir/out" ||
    fail "no time-limit end in the failure: $(cat "$dir/out")"
  grep -qF "end: ended at its time limit of 1 s" "$dir/out" ||
    fail "no end line in the failure: $(cat "$dir/out")"
  grep -q '^test result: FAILED\. 0 passed; 1 failed;' "$dir/out" ||
    fail "no whole summary: $(cat "$dir/out")"
  if [[ -s $dir/left ]]; then
    fail "processes outlived the run: $(cat "$dir/left")"
  fi
  if [[ -n $wine ]]; then
    HANG_PID_DIR=$dir/pids expect_ours_end hang "the run"
  elif ((${#namespace[@]} == 0)); then
    expect_all_gone "$dir/pids"
  fi
  expect_empty "$dir/tmp"
}

if ((${#namespace[@]} == 0)) && [[ -z $wine ]]; then
  echo "note: no private PID namespace here; the cases run in the machine's own"
  trap 'kill_listed "$work" "$bin/hang"' EXIT
fi

held_case own_limit held_stream_own_limit
held_case run_limit held_stream_run_limit TOOLCHECK_TIME_LIMIT=1

# left_case NAME STATUS LINE PROGRAM TEST ENV...: under Wine, TEST of PROGRAM (in $bin) alone
# with hang_tree leaving a child that holds child.txt in the home; the run ends with STATUS and
# its standard output holds LINE; no process of the case and nothing in its TMP stays.
left_case() {
  case_name=$1
  local expected=$2 line=$3 test_program=$4 test=$5
  shift 5
  local dir=$work/$case_name
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  # TEST_TMPDIR: Wine sets TMP and TEMP itself.
  env TEST_TMPDIR="$dir/tmp" HANG_PID_DIR="$dir/pids" HANG_HOLD_FILE=child.txt \
    HELD_STREAM_TOOL="$bin/hang_tree.exe" TOOL_BIN_EXE_vesk="$bin/hang_tree.exe" "$@" \
    timeout 120 "$wine" "$bin/$test_program" --include-ignored --exact "$test" \
    >"$dir/out" 2>"$dir/err"
  local actual=$?
  [[ $actual == "$expected" ]] || fail "exit status $actual, expected $expected: $(cat "$dir/out" "$dir/err")"
  (($(pid_count "$dir/pids") == 2)) || fail "only $(pid_count "$dir/pids") of 2 processes started"
  grep -qF "$line" "$dir/out" || fail "no line '$line': $(cat "$dir/out")"
  [[ ! -s $dir/err ]] || fail "standard error: $(cat "$dir/err")"
  HANG_PID_DIR=$dir/pids expect_ours_end hang "the run"
  expect_empty "$dir/tmp"
}

if [[ -n $wine ]]; then
  left_case left_passes 0 "test result: ok. 1 passed;" e2e_held_stream_tests.exe held_file_left \
    HANG_TREE_LEAVE=0
  left_case left_fails 101 "expected success, got exit status 3" \
    e2e_held_stream_tests.exe held_file_left HANG_TREE_LEAVE=3
  left_case intake_left 101 "expected scheduled status; stderr=" new_alarm_intake.exe \
    stdin_body_accepted HANG_TREE_LEAVE=0
fi

finish "held-stream cases"
