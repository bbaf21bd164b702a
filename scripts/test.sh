#!/usr/bin/env bash
# The whole test suite: installs what is missing, then the native build with its tests, then
# the Windows cross-build with the same tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/wine-prefix.sh
export WINEDEBUG=-all

cmake --workflow --preset dev
cmake --workflow --preset mingw
