#!/usr/bin/env bash
# The whole test suite: installs what is missing, then the native build with its tests, the same
# tests on the static optimised build that users install, the Windows cross-build with the same
# tests under Wine, the sanitizer builds (address and undefined behaviour, then thread) and a
# bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build trees of a fresh clone take about 5 GiB. A disk that fills up shows only as a failed
# compile or link minutes later, so too little free space is named at the start (and the run
# goes on: the figure is an estimate).
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [[ $free_kib =~ ^[0-9]+$ ]] && ((free_kib < 6 * 1024 * 1024)); then
  echo "warning: $((free_kib / 1024)) MiB free under $PWD; the whole suite's builds take about 5 GiB" >&2
fi

scripts/install-deps.sh
scripts/wine-prefix.sh
export WINEDEBUG=-all

# Every compile below (the five configurations and the fuzz build) goes through ccache, whose
# cache lies outside the clone. Paths under the clone are hashed relative to it (and the build
# directory, already mapped away by -ffile-prefix-map, not at all), so a fresh clone at another
# path hits what an earlier one compiled.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CMAKE_C_COMPILER_LAUNCHER=ccache
export CMAKE_CXX_COMPILER_LAUNCHER=ccache

cmake --workflow --preset dev
# new_alarm_intake as a sharded sh_test under a real Bazel, offline (scripts/bazel_check.sh).
scripts/install-deps.sh bazel-bootstrap
scripts/bazel_check.sh build/dev
cmake --workflow --preset release
ctest --preset release
cmake --workflow --preset mingw
cmake --workflow --preset asan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" cmake --workflow --preset tsan
scripts/fuzz.sh 10
