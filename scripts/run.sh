#!/usr/bin/env bash
# Builds if needed and runs new_alarm_intake against the bundled vesk; arguments pass through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Only a compiler, CMake and Ninja: the test-only packages are the test command's to install,
# and without the tests the build needs none of them.
"$root/scripts/install-deps.sh" --build-only >&2
cd "$root"
if [[ ! -f build/release/CMakeCache.txt ]]; then
  cmake --preset release -DBUILD_TESTING=OFF >&2
fi
cmake --build build/release --target new_alarm_intake vesk >&2
exec "$root/build/release/bin/new_alarm_intake" "$@"
