#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) and runs
# each for a bounded time on a scratch copy of its seed corpus, so the repository stays clean.
# Fails on the first target that crashes, leaks, times out or breaks one of its checks.
#   scripts/fuzz.sh [seconds per target, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"

cmake --preset fuzz
cmake --build --preset fuzz

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# target name -> seed corpus beside the code it exercises
declare -A seeds=(
  [parse_command_line]=runner/plan/testdata/fuzz/parse_command_line
  [report_text]=text/testdata/fuzz/report_text
  [terminfo]=terminal/testdata/fuzz/terminfo
  [param_string]=terminal/testdata/fuzz/param_string
  [case_file]=toolcheck/testdata/fuzz/case_file
)

for name in parse_command_line report_text terminfo param_string case_file; do
  corpus="$scratch/$name"
  mkdir -p "$corpus" "$scratch/artifacts"
  cp "${seeds[$name]}"/* "$corpus"/
  echo "== fuzz_$name (${seconds}s)"
  log="$scratch/$name.log"
  if ! build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$scratch/artifacts/" "$corpus" >"$log" 2>&1; then
    cat "$log"
    mkdir -p build/fuzz/crashes
    cp "$scratch"/artifacts/* build/fuzz/crashes/ 2>/dev/null || true
    echo "fuzz_$name failed; reproducers kept in build/fuzz/crashes/" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
