#!/usr/bin/env bash
# Compares the jq port's two forms (e2e/jq_port): the case files and the same cases in C++ with
# the kit. Prints the lines per case of each (a case file's header, steps and blocks, not its
# prose; a C++ case from RUNNER_TEST to its closing brace; blank lines left out of both) and the
# run time of each program over ROUNDS interleaved runs (case files, C++, case files, ...), with
# the ratio. A figure to read, never a test: nothing here fails on a time.
#   scripts/bench_case_files.sh [BUILD_DIR, default build/dev] [ROUNDS, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/dev}
rounds=${2:-20}
cases_program=$build_dir/bin/e2e_jq_case_files
cpp_program=$build_dir/bin/e2e_jq_cpp_cases
for program in "$cases_program" "$cpp_program"; do
  if [[ ! -x $program ]]; then
    echo "bench_case_files: $program is not built (it needs jq installed)" >&2
    exit 2
  fi
done

awk '
  /^= / { cases++; lines++; inside = 1; next }
  inside && /^  / { lines++ }
  END { printf "case files: %d cases, %d lines, %.2f lines per case\n", cases, lines, lines / cases }
' e2e/jq_port/*.t
awk '
  /^RUNNER_TEST\(/ { cases++; inside = 1 }
  inside && NF { lines++ }
  inside && /^}/ { inside = 0 }
  END { printf "C++ cases:  %d cases, %d lines, %.2f lines per case\n", cases, lines, lines / cases }
' e2e/jq_port/jq_cases.cpp

jq_path=$(command -v jq)
now() { date +%s%N; }
cases_ns=0
cpp_ns=0
for ((round = 0; round < rounds; round++)); do
  start=$(now)
  "$cases_program" -q >/dev/null
  middle=$(now)
  TOOL_BIN_EXE_jq=$jq_path "$cpp_program" -q >/dev/null
  end=$(now)
  cases_ns=$((cases_ns + middle - start))
  cpp_ns=$((cpp_ns + end - middle))
done
awk -v a="$cases_ns" -v b="$cpp_ns" -v n="$rounds" 'BEGIN {
  printf "run time over %d interleaved runs: case files %.1f ms a run, C++ %.1f ms a run, ratio %.2f\n",
    n, a / n / 1e6, b / n / 1e6, a / b
}'
