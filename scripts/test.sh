#!/usr/bin/env bash
# The whole test suite: installs what is missing, then the native build with its tests, the
# Windows cross-build with the same tests under Wine, the sanitizer builds (address and undefined
# behaviour, then thread) and a bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/wine-prefix.sh
export WINEDEBUG=-all

cmake --workflow --preset dev
# new_alarm_intake as a sharded sh_test under a real Bazel, offline (scripts/bazel_check.sh).
scripts/install-deps.sh bazel-bootstrap
scripts/bazel_check.sh build/dev
cmake --workflow --preset mingw
cmake --workflow --preset asan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" cmake --workflow --preset tsan
scripts/fuzz.sh 10
