#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every project source; any finding fails.
# The lint preset runs it on each native source as it compiles. The Windows-only sources
# (*_win32.cpp) are checked after it against the mingw-w64 headers, with the compile commands
# of the mingw configuration. The fuzz entry points are not linted: they build only with clang
# and libFuzzer (the fuzz preset), and each is a few lines handing bytes to a linted library.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset lint

cmake --preset mingw >/dev/null
# clang-tidy would look for the mingw C++ library where clang's own mingw driver keeps it, so
# it is handed the include directories the cross-compiler itself searches (its libstdc++ and
# the mingw C headers; clang's own intrinsics headers stay in front).
extra=(-extra-arg-before=--target=x86_64-w64-mingw32)
while read -r dir; do
  case "$dir" in
    */include/c++* | */x86_64-w64-mingw32/include) extra+=("-extra-arg=-isystem$dir") ;;
  esac
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -std=c++20 -v - </dev/null 2>&1 |
  sed -n '/<...> search starts here:/,/End of search list/p')
nice run-clang-tidy -quiet -p build/mingw "${extra[@]}" \
  -extra-arg=-include -extra-arg="$PWD/compat/source_location_fallback.hpp" '_win32\.cpp$'
