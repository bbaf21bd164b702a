#!/usr/bin/env bash
# Fail fast with several workers, end to end: the run ends while the other checks are still
# removing their scratch directories, and the runner's cleanup removes whatever is left. Each
# tree is removed once, so standard error stays empty: no tree is counted as left. The race is
# timing-bound: the run is repeated. (What an abandoned check makes after the end's cleanup is
# not checked here.)
#
#   fail_fast_cases.sh <new_alarm_intake> <tool_double> <work dir>
set -uo pipefail

intake=$1
tool=$2
work=$3
source "$(dirname "$0")/lib.sh"

rounds=20
summary='^test result: FAILED\. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; '

case_name="fail fast, three workers"
dir=$work/three_workers
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$dir" && mkdir -p "$dir/tmp"
  TMPDIR="$dir/tmp" TEST_ALLOW_UNSTABLE=1 TOOL_BIN_EXE_vesk="$tool" TOOL_DOUBLE_STATUS=3 \
    "$intake" --fail-fast -Z unstable-options --test-threads 3 >"$dir/out" 2>"$dir/err"
  status=$?
  [[ $status == 101 ]] || fail "round $round: exit status $status, expected 101"
  [[ ! -s $dir/err ]] || fail "round $round: standard error is not empty: $(cat "$dir/err")"
  grep -Eq "$summary" "$dir/out" || fail "round $round: no fail-fast summary: $(cat "$dir/out")"
  ((failures == 0)) || break
done

finish "fail-fast cases"
