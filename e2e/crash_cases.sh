#!/usr/bin/env bash
# Crashes end to end, natively or under Wine: one table of cases on e2e_crash_tests.
#
#   crash_cases.sh <e2e_crash_tests> <hang> <work dir> [wine]
#
# Every case runs the fixture on its own temporary directory and pid directory, then checks the
# status, the one crash line (which names the culprit, and ends in ", ..." when it leaves names
# out), that no test was reported FAILED (the cleanup ended their tools, not a fault of theirs),
# that no scratch tree stayed and that no tool outlived the run.
set -uo pipefail

crash_tests=$1
hang=$2
work=$3
wine=${4:-}

source "$(dirname "$0")/lib.sh"

ulimit -c 0
unset TEST_TMPDIR
export WINEDEBUG=-all

# The tools of this case still alive: their environment names the case's pid directory.
tools_alive() { processes_with_env "$(basename "$hang")" "HANG_PID_DIR=$pids"; }

# What each crash is called here, natively and under Wine (which hands the parent only the low
# byte of a Windows exit status).
if [[ -n $wine ]]; then
  segv='crashed with exception 0xC0000005 \(access violation\)'
  overflow='crashed with exception 0xC00000FD \(stack overflow\)'
  # Wine keeps its own sockets in TMPDIR: the fixture's temporary directory is TMP alone.
  segv_status=5 overflow_status=253 abort_status=3 fail_fast_status=9 tmp_variable=TMP
else
  segv='crashed with SIGSEGV \(invalid memory access\)'
  overflow=$segv
  segv_status=139 overflow_status=139 abort_status=134 fail_fast_status=134 tmp_variable=TMPDIR
fi
name='[a-z_0-9]+'
crowd_name='crowd_waits_with_a_name_long_enough_that_sixty_four_of_them_fill_a_line_[0-9]+'

# case NAME STATUS PATTERN ARGS...: the fixture with ARGS (and --include-ignored) must end with
# STATUS, its standard error must hold a line matching PATTERN and no other crash line.
run_case() {
  case_name=$1
  local status=$2 pattern=$3
  shift 3
  local dir=$work/$case_name
  rm -rf "$dir" && mkdir -p "$dir/tmp" "$dir/pids"
  pids=$dir/pids
  env "$tmp_variable=$dir/tmp" TEMP="$dir/tmp" HANG_PID_DIR="$pids" CRASH_FIXTURE_TOOL="${tool:-$hang}" \
    timeout 120 $wine "$crash_tests" --include-ignored "$@" >"$dir/out" 2>"$dir/err"
  local actual=$?
  [[ $actual == "$status" ]] || fail "exit status $actual, expected $status"
  grep -Eq "^$pattern\$" "$dir/err" || fail "no crash line like '$pattern': $(head -c 2000 "$dir/err")"
  local lines
  lines=$(grep -Ec '^(crashed|terminated) ' "$dir/err")
  [[ $lines == 1 ]] || fail "$lines crash lines"
  # Each tree is removed once, by the crash's cleanup or by its owner: none is counted as left.
  ! grep -q 'could not remove' "$dir/err" || fail "a tree counted as left: $(cat "$dir/err")"
  # With only_line set, the crash line is all there is on standard error, but for notes.
  if [[ -n ${only_line:-} && $(grep -vc '^note: ' "$dir/err") != 1 ]]; then
    fail "more than the crash line on standard error: $(head -c 2000 "$dir/err")"
  fi
  # With exact_err set, standard error is the crash line and nothing else, not even a note.
  if [[ -n ${exact_err:-} && $(wc -l <"$dir/err") != 1 ]]; then
    fail "standard error is more than the crash line: $(head -c 2000 "$dir/err")"
  fi
  ! grep -q 'FAILED' "$dir/out" "$dir/err" || fail "a test was blamed: $(grep FAILED "$dir/out" "$dir/err")"
  local left
  left=$(find "$dir/tmp" -mindepth 1 -maxdepth 1)
  [[ -z $left ]] || fail "left in the temporary directory: $left"
  if ! wait_for '[[ -z $(tools_alive) ]]' 50; then
    local alive
    alive=$(tools_alive)
    fail "tools outlived the run: $alive"
    kill -KILL $alive
  fi
  expect_all_gone "$pids"
}

two_running="tests running: (hangs, $name|$name, hangs)"

run_case captured_thread "$segv_status" \
  "$segv in test captured_thread_segfaults; $two_running" \
  --exact captured_thread_segfaults hangs --test-threads 2
run_case captured_thread_overflow "$overflow_status" \
  "$overflow in test captured_thread_overflows; $two_running" \
  --exact captured_thread_overflows hangs --test-threads 2
run_case overflow "$overflow_status" \
  "$overflow in test overflows; $two_running" \
  --exact overflows hangs --test-threads 2
# With capture on, the runner's own terminate handler ends through the fail-fast termination.
only_line=1 run_case terminate "$fail_fast_status" \
  "terminated \\(std::terminate\\) in test terminates; $two_running" \
  --exact terminates hangs --test-threads 2
only_line=1 run_case terminate_nocapture "$abort_status" \
  "terminated \\(std::terminate\\) in test terminates; $two_running" \
  --exact terminates hangs --test-threads 2 --nocapture
# An exception that no C++ frame guards reaches std::terminate, natively and under Wine; outside
# any test there is no site to report, so the line is all there is.
exact_err=1 run_case plain_thread_throw "$fail_fast_status" \
  "terminated \\(std::terminate\\) outside any test; $two_running" \
  --exact throws_on_a_plain_thread hangs --test-threads 2
run_case abort "$abort_status" \
  "crashed with SIGABRT \\(aborted\\) in test aborts_beside_hang; $two_running" \
  --exact aborts_beside_hang hangs --test-threads 2
# A tool whose child left its process group, as a daemon does (POSIX only).
if [[ -z $wine ]]; then
  tool=${hang%hang}hang_tree HANG_TREE_SETSID=1 run_case daemon "$abort_status" \
    "crashed with SIGABRT \\(aborted\\) in test aborts_beside_hang; tests running: (hangs_in_a_tool, aborts_beside_hang|aborts_beside_hang, hangs_in_a_tool)" \
    --exact aborts_beside_hang hangs_in_a_tool --test-threads 2
fi
run_case spawn_in_flight "$segv_status" \
  "$segv in test segfaults_beside_spawns; tests running: ($name, )?$name" \
  --exact spawns_tools segfaults_beside_spawns --test-threads 2
# Scratch directories made without pause beside a crash: none made during it stays.
run_case scratch_in_flight "$segv_status" \
  "$segv in test segfaults_beside_spawns; tests running: ($name, )?$name" \
  --exact makes_scratch_dirs segfaults_beside_spawns --test-threads 2
# 300 waiting tests with long names beside the crash, which holds a tree 40 levels deep: the
# culprit is named, the line ends in the mark, and every tree goes.
run_case crowd "$segv_status" \
  "$segv in test crowd_crashes_deep; tests running: (($name|$crowd_name), )+\\.\\.\\." \
  crowd --test-threads 301

finish "crash cases"
