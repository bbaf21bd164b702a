#!/usr/bin/env bash
# CTest discovery, side by side with GoogleTest's (native release build in build/bench): how long
# `ctest -N` takes to list and register the tests of a program just rebuilt (the program is
# touched before each run, so each run discovers anew), for 1,000 and 10,000 empty tests:
#   gtest    gtest_discover_tests (DISCOVERY_MODE PRE_TEST) over the same number of GoogleTest
#            tests, the floor
#   after    runner_discover_tests of this tree
#   before   runner_discover_tests of BENCH_BASELINE over the same program, its cmake/ files
#            from git (default 2a8fbda, the last revision that split the listing line by line)
# Each line gives the median over BENCH_ROUNDS rounds (5) of BENCH_RUNS runs each (5), the ratio
# to gtest and its spread over the rounds, as scripts/bench_runner.sh does.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" hyperfine jq
build=${BENCH_BUILD_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-5}
rounds=${BENCH_ROUNDS:-5}
baseline=${BENCH_BASELINE:-2a8fbda}

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target empty_runner_tests empty_runner_tests_1000 empty_gtest_tests \
  empty_gtest_tests_1000 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/before/cmake"
for file in runner_discover_tests.cmake runner_discover_tests_impl.cmake; do
  git -C "$root" show "$baseline:cmake/$file" >"$work/before/cmake/$file"
done
echo "before: $(git -C "$root" log -1 --format='%h %s' "$baseline")"
echo "after:  $(git -C "$root" log -1 --format='%h %s')$(git -C "$root" diff --quiet HEAD -- cmake || echo ' (with changes)')"

# project DIR PROGRAM CALL : a project that registers PROGRAM's tests by CALL, configured.
project() {
  local dir=$1 program=$2 call=$3
  mkdir -p "$dir"
  cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(discovery_bench NONE)
include(CTest)
add_executable(program IMPORTED)
set_target_properties(program PROPERTIES IMPORTED_LOCATION [==[$program]==])
$call
CMAKE
  cmake -S "$dir" -B "$dir/build" -G Ninja >/dev/null
}

for size in 1000 10000; do
  suffix=$([[ $size == 1000 ]] && echo _1000 || echo)
  runner_program=$build/empty_runner_tests$suffix
  gtest_program=$build/empty_gtest_tests$suffix
  project "$work/gtest$size" "$gtest_program" \
    "include(GoogleTest)
gtest_discover_tests(program DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600)"
  project "$work/after$size" "$runner_program" \
    "include([==[$root/cmake/runner_discover_tests.cmake]==])
runner_discover_tests(program DISCOVERY_TIMEOUT 600)"
  project "$work/before$size" "$runner_program" \
    "include([==[$work/before/cmake/runner_discover_tests.cmake]==])
runner_discover_tests(program DISCOVERY_TIMEOUT 600)"

  # Every variant registers every test.
  for variant in gtest after before; do
    program=$([[ $variant == gtest ]] && echo "$gtest_program" || echo "$runner_program")
    touch "$program"
    registered=$(ctest --test-dir "$work/$variant$size/build" -N | sed -n 's/^Total Tests: //p')
    if [[ $registered != "$size" ]]; then
      echo "$variant registers $registered tests, not $size" >&2
      exit 1
    fi
  done

  echo "== discovery of $size tests: ctest -N after a rebuild, against gtest_discover_tests"
  for ((round = 0; round < rounds; round++)); do
    hyperfine -N --runs "$runs" --export-json "$work/$size.$round.json" \
      -n gtest --prepare "touch $gtest_program" "ctest --test-dir $work/gtest$size/build -N" \
      -n after --prepare "touch $runner_program" "ctest --test-dir $work/after$size/build -N" \
      -n before --prepare "touch $runner_program" "ctest --test-dir $work/before$size/build -N" \
      >/dev/null 2>&1
  done
  for name in gtest after before; do
    jq -rs --arg c "$name" '
      def median: sort | .[length / 2 | floor];
      def of($n): [.[] | .results[] | select(.command == $n) | .median];
      (of($c)) as $ours | (of("gtest")) as $base
      | [range(0; $ours | length) | $ours[.] / $base[.]] as $ratios
      | "\($ours | median * 1000 * 100 | round / 100) \($ratios | median) \($ratios | min) \($ratios | max)"' \
      "$work/$size".*.json | {
      read -r ms ratio low high
      printf '%9.2f ms  %5.2fx  (%4.2f-%4.2fx)  %s\n' "$ms" "$ratio" "$low" "$high" "$name"
    }
  done
done
