#!/usr/bin/env bash
# Builds if needed and runs new_alarm_intake against the bundled vesk; arguments pass through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh" >&2
if [[ ! -f "$root/build/release/CMakeCache.txt" ]]; then
  cmake --preset release -S "$root" >&2
fi
cmake --build --preset release >&2 -- new_alarm_intake vesk 2>/dev/null || cmake --build "$root/build/release" --target new_alarm_intake vesk >&2
exec "$root/build/release/bin/new_alarm_intake" "$@"
