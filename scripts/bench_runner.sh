#!/usr/bin/env bash
# Runner overhead, side by side with its floors (native release build in build/bench):
#   a) 10,000 empty tests with the pretty report, against a thread per item, 1 and 2 at a time;
#      peak memory; the same tests on GoogleTest for information
#   b) new_alarm_intake against vesk, against GoogleTest spawning vesk three times
#   c) --help and --list, against an empty main linked the same way
# Uses hyperfine when installed, else a loop of timed runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-20}

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target empty_runner_tests empty_gtest_tests thread_floor \
  gtest_spawn_vesk empty_main new_alarm_intake vesk >/dev/null
bin=$build/bin
intake=$bin/new_alarm_intake
export TOOL_BIN_EXE_vesk=$bin/vesk

# compare NAME COMMAND... : mean wall time of each command, in milliseconds.
mean_ms() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do
    bash -c "$1" >/dev/null 2>&1 || true
  done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

compare() {
  if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 3 --runs "$runs" -i --style basic "$@" 2>&1 |
      grep -E 'Benchmark|Time \(mean|faster than|±' || true
  else
    for command in "$@"; do
      printf '%10s us  %s\n' "$(mean_ms "$command")" "$command"
    done
  fi
}

max_rss_kib() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}

for threads in 1 2; do
  echo "== a) 10,000 empty tests, $threads thread(s)"
  compare "$bin/empty_runner_tests --test-threads $threads" "$bin/thread_floor 10000 $threads"
  echo "max RSS: $(max_rss_kib "$bin/empty_runner_tests" --test-threads "$threads") KiB (limit 65536)"
done
echo "== a) for information: GoogleTest, 10,000 empty tests"
compare "$bin/empty_gtest_tests"

echo "== b) new_alarm_intake against vesk"
compare "$intake" "$bin/gtest_spawn_vesk"

echo "== c) --help and --list"
compare "$intake --help" "$intake --list" "$bin/empty_main"
