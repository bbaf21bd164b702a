#!/usr/bin/env bash
# Runner overhead, side by side with its floors (native release build in build/bench):
#   intake   new_alarm_intake against vesk, against a program that only starts vesk the same
#            three times, two at a time, with piped streams and a thread per stream; and against
#            the bare spawn floor: the three starts all at once, pipes read by poll, in homes
#            made beforehand (no scratch), with the scratch base on the temporary directory and,
#            for the file system's share, on a tmpfs (/dev/shm) where there is one
#   1 / 15   10,000 empty tests on one and on fifteen workers, against a 2 MiB-stack thread
#            started and joined per test, one and fifteen in flight
#   list     --list, against an empty statically linked main (and, for information, --help and an
#            empty main that loads the program's shared libraries)
#   memory   the peak RSS of 10,000 tests; of 100,000 tests that each print 1 KiB and of a
#            million empty ones, against the same tests on GoogleTest
#   filters  selecting 100,000 tests by 1,000 skips and by 1,000 exact names, against 10 of each
# and, unless BENCH_QUICK=1, for information: the same tests on GoogleTest, and toolrun_bench
# (ToolCommand capturing 2 x 256 MiB against a reference drainer; the three intake scenarios
# against three bare spawns of vesk).
#
# BENCH_BASELINE=<rev> builds that revision too (a git worktree in build/bench-baseline/src,
# built in build/bench-baseline/build) and times it in the same rounds, so that each line of the
# baseline stands beside the same line of this tree: before and after from one run.
#
# The commands of a group take turns in short rounds, so that a change of the machine's load
# weighs on all of them alike. Each line gives the wall time (the median over the rounds of each
# round's median), its ratio to the floor (the first line of the group) and the spread of that
# ratio (the lowest and highest of the rounds' ratios); then the same for the CPU time, user and
# system (the median over the rounds of each round's mean). BENCH_RUNS (runs per command per
# round, 20) and BENCH_ROUNDS (7) set the effort.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" hyperfine jq bc time
build=${BENCH_BUILD_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-20}
rounds=${BENCH_ROUNDS:-7}
baseline=${BENCH_BASELINE:-}

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target empty_runner_tests empty_gtest_tests thread_floor process_floor \
  spawn_floor \
  empty_main empty_static_main new_alarm_intake vesk toolrun_bench printing_tests \
  printing_gtest_tests cli_bench >/dev/null
intake=$build/bin/new_alarm_intake
tests=$build/empty_runner_tests
# Both builds run the same tool, so that only the runner differs.
export TOOL_BIN_EXE_vesk=$build/bin/vesk

base_intake=
base_tests=
if [[ -n $baseline ]]; then
  base_root=$root/build/bench-baseline
  base_src=$base_root/src
  base_build=$base_root/build
  rev=$(git -C "$root" rev-parse --verify "$baseline^{commit}")
  if [[ -d $base_src ]]; then
    git -C "$base_src" checkout -q --detach "$rev"
  else
    mkdir -p "$base_root"
    git -C "$root" worktree add -q --detach "$base_src" "$rev"
  fi
  cmake -S "$base_src/bench" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$base_build" --target empty_runner_tests new_alarm_intake >/dev/null
  base_intake=$base_build/bin/new_alarm_intake
  base_tests=$base_build/empty_runner_tests
  echo "baseline: $(git -C "$root" log -1 --format='%h %s' "$rev")"
fi
echo "this tree: $(git -C "$root" log -1 --format='%h %s')$(git -C "$root" diff --quiet HEAD || echo ' (with changes)')"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs x $rounds rounds per command"

# compare NAME=COMMAND... : times each command against the first, the floor (see the top).
compare() {
  local dir
  dir=$(mktemp -d)
  local -a names=() args=()
  local pair
  for pair in "$@"; do
    names+=("${pair%%=*}")
    args+=(-n "${pair%%=*}" "${pair#*=}")
  done
  local round
  for ((round = 0; round < rounds; round++)); do
    hyperfine -N -i --warmup 2 --runs "$runs" --export-json "$dir/$round.json" \
      "${args[@]}" >/dev/null 2>&1
  done
  local name
  for name in "${names[@]}"; do
    jq -rs --arg c "$name" --arg floor "${names[0]}" '
      def median: sort | .[length / 2 | floor];
      def of($n; f): [.[] | .results[] | select(.command == $n) | f];
      def ms: . * 1000 * 100 | round / 100;
      def ratios($ours; $base): [range(0; $ours | length) | $ours[.] / $base[.]];
      (of($c; .median)) as $ours | (of($floor; .median)) as $base
      | (of($c; .user + .system)) as $our_cpu | (of($floor; .user + .system)) as $base_cpu
      | ratios($ours; $base) as $ratios | ratios($our_cpu; $base_cpu) as $cpu_ratios
      | "\($ours | median | ms) \($ratios | median) \($ratios | min) \($ratios | max)"
        + " \($our_cpu | median | ms) \($cpu_ratios | median) \($cpu_ratios | min)"
        + " \($cpu_ratios | max)"' \
      "$dir"/*.json | {
      read -r ms ratio low high cpu cpu_ratio cpu_low cpu_high
      printf '%9.2f ms  %5.2fx  (%4.2f-%4.2fx)   cpu %9.2f ms  %5.2fx  (%4.2f-%4.2fx)  %s\n' \
        "$ms" "$ratio" "$low" "$high" "$cpu" "$cpu_ratio" "$cpu_low" "$cpu_high" "$name"
    }
  done
  rm -rf "$dir"
}

# The median peak RSS in KiB over five runs of a command.
max_rss_kib() {
  local i
  for i in 1 2 3 4 5; do
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 3p
}

# runner_lines PROGRAM BASE_PROGRAM ARGS... : the NAME=COMMAND lines of this tree's program and,
# with a baseline, of the baseline's.
runner_lines() {
  local program=$1 base_program=$2
  shift 2
  echo "after=$program $*"
  if [[ -n $base_program ]]; then
    echo "before=$base_program $*"
  fi
}

# hyperfine -i times failing runs as well, so a floor that fails (a tool that finds the wrong
# home) would time a failure: it must pass once before it is timed.
"$build/process_floor" "$TOOL_BIN_EXE_vesk" || {
  echo "error: process_floor did not get the answers the intake expects" >&2
  exit 1
}
echo "== intake: new_alarm_intake against vesk, against its process floor (target 1.1x)"
mapfile -t lines < <(runner_lines "$intake" "$base_intake")
compare "floor=$build/process_floor $TOOL_BIN_EXE_vesk" "${lines[@]}"

# The bare spawn floor's homes: one per start, made once, on the file system of the scratch base
# being timed.
make_spawn_homes() {
  local homes i
  homes=$(mktemp -d)
  for i in 0 1 2; do
    mkdir -p "$homes/$i/.claude" "$homes/$i/vorn"
    printf '{}' >"$homes/$i/.claude/settings.json"
    printf 'reminder from file\n' >"$homes/$i/msg.txt"
  done
  "$build/spawn_floor" "$TOOL_BIN_EXE_vesk" "$homes" || {
    echo "error: spawn_floor did not get the answers the intake expects" >&2
    exit 1
  }
  echo "$homes"
}
spawn_bases=("${TMPDIR:-/tmp}")
if [[ -d /dev/shm && $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs ]]; then
  spawn_bases+=(/dev/shm)
fi
for base in "${spawn_bases[@]}"; do
  echo "== intake: new_alarm_intake against the bare spawn floor, scratch base $base ($(stat -f -c %T "$base")) (target 1.2x)"
  homes=$(TMPDIR=$base make_spawn_homes)
  mapfile -t lines < <(runner_lines "$intake" "$base_intake")
  TMPDIR=$base compare "floor=$build/spawn_floor $TOOL_BIN_EXE_vesk $homes" "${lines[@]}"
  rm -rf "$homes"
done

for threads in 1 15; do
  echo "== $threads worker(s): 10,000 empty tests, against a thread per test, $threads in flight" \
    "(targets: wall 1.0x, cpu 1.2x)"
  mapfile -t lines < <(runner_lines "$tests" "$base_tests" --test-threads "$threads")
  compare "floor=$build/thread_floor 10000 $threads" "${lines[@]}"
done

echo "== list: --list against an empty statically linked main"
mapfile -t lines < <(runner_lines "$intake" "$base_intake" --list)
compare "floor=$build/empty_static_main" "${lines[@]}" \
  "dynamic empty main=$build/empty_main" "after --help=$intake --help"

echo "== memory: peak RSS of 10,000 empty tests (limit 16384 KiB)"
for threads in 1 2; do
  echo "after,  $threads worker(s): $(max_rss_kib "$tests" --test-threads "$threads") KiB"
  if [[ -n $base_tests ]]; then
    echo "before, $threads worker(s): $(max_rss_kib "$base_tests" --test-threads "$threads") KiB"
  fi
done

echo "== memory: 100,000 tests printing 1 KiB each, and a million empty tests (targets: 1.5x and 1.0x GoogleTest)"
for case in "100000 1024" "1000000 0"; do
  read -r count bytes <<<"$case"
  ours=$(BENCH_TESTS=$count BENCH_PRINT=$bytes max_rss_kib "$build/printing_tests")
  theirs=$(BENCH_TESTS=$count BENCH_PRINT=$bytes max_rss_kib "$build/printing_gtest_tests")
  printf '%8d tests, %4d bytes each: %7d KiB, GoogleTest %7d KiB, %5.2fx\n' "$count" "$bytes" \
    "$ours" "$theirs" "$(bc -l <<<"$ours / $theirs")"
done

echo "== filters: 100,000 tests selected by 1,000 patterns, against 10 (target: nearly 1x)"
"$build/bin/cli_bench" --benchmark_filter='skip_substrings|exact_names' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json \
  2>/dev/null | jq -r '
    [.benchmarks[] | select(.aggregate_name == "median")] as $m
    | ["skip_substrings", "exact_names"][] as $case
    | ($m[] | select(.run_name == "\($case)/10") | .real_time) as $ten
    | ($m[] | select(.run_name == "\($case)/1000") | .real_time) as $thousand
    | "\($case): 10 patterns \($ten * 100 | round / 100) ms, 1,000 patterns \($thousand * 100 | round / 100) ms, \($thousand / $ten * 100 | round / 100)x"'

if [[ ${BENCH_QUICK:-0} == 1 ]]; then
  exit 0
fi
echo "== for information: against GoogleTest running 10,000 empty tests"
compare "gtest=$build/empty_gtest_tests" "1 worker=$tests --test-threads 1" \
  "2 workers=$tests --test-threads 2"
echo "== for information: tool runs (targets: capture >= 0.80, intake <= 1.50)"
"$build/bin/toolrun_bench"
