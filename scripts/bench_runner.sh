#!/usr/bin/env bash
# Runner overhead, side by side with its floors (native release build in build/bench):
#   a) 10,000 empty tests with the pretty report, against a thread per item, 1 and 2 at a time;
#      peak memory; the same tests on GoogleTest for information
#   b) new_alarm_intake against vesk, against GoogleTest spawning vesk three times
#   c) --help and --list, against an empty main linked the same way
#   d) ToolCommand capturing 2 x 256 MiB, against a reference drainer; the three intake
#      scenarios, against three bare spawns of vesk (toolrun_bench; BENCH_QUICK=1 skips the
#      capture)
# Each line gives a median time and its ratio to the first command of its group, the floor.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" hyperfine jq bc time
build=${BENCH_BUILD_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-20}      # runs of each command per round
rounds=${BENCH_ROUNDS:-5}

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target empty_runner_tests empty_gtest_tests thread_floor \
  gtest_spawn_vesk empty_main new_alarm_intake vesk toolrun_bench >/dev/null
intake=$build/bin/new_alarm_intake
export TOOL_BIN_EXE_vesk=$build/bin/vesk

# compare FLOOR COMMAND... : the median wall time of each command and its ratio to FLOOR's. The
# commands take turns in short rounds, so that a change of the machine's load weighs on all of
# them alike; each figure is the median over the rounds of each round's median.
compare() {
  local floor=$1
  local -a commands=("$@")
  local dir
  dir=$(mktemp -d)
  local round
  for ((round = 0; round < rounds; round++)); do
    hyperfine -N -i --warmup 2 --runs "$runs" --export-json "$dir/$round.json" \
      "${commands[@]}" >/dev/null 2>&1
  done
  local floor_ms=
  local command
  for command in "${commands[@]}"; do
    local ms
    ms=$(jq -s --arg c "$command" \
      '[.[].results[] | select(.command == $c) | .median] | sort | .[length / 2 | floor] * 1000' \
      "$dir"/*.json)
    floor_ms=${floor_ms:-$ms}
    printf '%9.2f ms  %5.2fx  %s\n' "$ms" "$(echo "$ms / $floor_ms" | bc -l)" "$command"
  done
  rm -rf "$dir"
}

max_rss_kib() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}

for threads in 1 2; do
  echo "== a) 10,000 empty tests, $threads thread(s), against a thread per test (target 1.5x)"
  compare "$build/thread_floor 10000 $threads" "$build/empty_runner_tests --test-threads $threads"
  echo "max RSS: $(max_rss_kib "$build/empty_runner_tests" --test-threads "$threads") KiB (limit 65536)"
done
echo "== a) for information: against GoogleTest running 10,000 empty tests"
compare "$build/empty_gtest_tests" "$build/empty_runner_tests --test-threads 1" \
  "$build/empty_runner_tests --test-threads 2"

echo "== b) new_alarm_intake against vesk, against GoogleTest spawning vesk (target 1.25x)"
compare "$build/gtest_spawn_vesk" "$intake"

echo "== c) --help and --list, against an empty main linked the same way (target 1.2x)"
compare "$build/empty_main" "$intake --help" "$intake --list"

echo "== d) tool runs (targets: capture >= 0.80, intake <= 1.50)"
if [[ ${BENCH_QUICK:-0} == 1 ]]; then
  "$build/bin/toolrun_bench" intake
else
  "$build/bin/toolrun_bench"
fi
