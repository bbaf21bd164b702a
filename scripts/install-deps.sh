#!/usr/bin/env bash
# Installs what a fresh machine lacks for building and testing both targets. Idempotent: it only
# calls apt-get when a package is missing. Further packages may be named as arguments.
#   scripts/install-deps.sh [--build-only] [package...]
# --build-only installs just what a native build of the program needs (compiler, CMake, Ninja),
# which is all scripts/run.sh asks for; the test command brings in the rest.
set -euo pipefail

packages=(cmake ninja-build g++)
if [[ ${1:-} == --build-only ]]; then
  shift
else
  packages+=(
    ccache googletest
    g++-mingw-w64-x86-64-posix wine64
    ncurses-term ncurses-bin libxml2-utils nlohmann-json3-dev python3-junitparser
    clang libclang-rt-14-dev clang-format jq
  )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
