#!/usr/bin/env bash
# Builds if needed and runs new_alarm_intake against the bundled vesk; arguments pass through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh" >&2
cd "$root"
if [[ ! -f build/release/CMakeCache.txt ]]; then
  cmake --preset release >&2
fi
cmake --build build/release --target new_alarm_intake vesk >&2
exec "$root/build/release/bin/new_alarm_intake" "$@"
