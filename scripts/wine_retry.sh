#!/usr/bin/env bash
# Runs a Windows program under Wine; the cross toolchain's CMAKE_CROSSCOMPILING_EMULATOR, so
# test discovery, the tests and the end-to-end scripts all start programs through it.
#   wine_retry.sh PROGRAM [ARGUMENTS...]
# Wine is $WINE, else found as the toolchain finds it. (The emulator is this script alone, not a
# list with Wine after it: the end-to-end tests hand it on inside one -D argument.)
# Now and then Wine's client side loses its server while a process starts up and the run ends
# with "wine client error:", or Wine gives up before the program runs (below). That says nothing
# about the program, so such a run is made once more, with a line on standard error saying so. Any other failure stands at once. The first
# run's output is held back until it is known to count, then passed on byte for byte, with the
# run's exit status; a repeat runs in this script's place.
set -uo pipefail

wine=${WINE:-}
if [[ -z $wine ]]; then
  for candidate in wine64 /usr/lib/wine/wine64 wine /usr/lib/wine/wine; do
    if wine=$(command -v "$candidate"); then break; fi
  done
fi
if [[ -z $wine ]]; then
  echo "wine_retry.sh: no Wine found (set WINE)" >&2
  exit 127
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine_retry.XXXXXX") || exit 125
child=
cleanup() {
  if [[ -n $child ]]; then kill "$child" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# One stream, when standard output and error go to the same place (a ctest pipe, a terminal),
# so their interleaving survives the holding back.
if [[ /dev/stdout -ef /dev/stderr ]]; then
  "$wine" "$@" 0<&0 >"$scratch/out" 2>&1 &
else
  "$wine" "$@" 0<&0 >"$scratch/out" 2>"$scratch/err" &
fi
child=$!
wait "$child"
status=$?
child=

# Under load Wine now and then also gives up before the program starts: status 1 and not a byte
# on either stream, which none of the programs run here ends with (they say why they fail).
reason=
if ((status != 0)) && grep -aqF 'wine client error:' "$scratch"/*; then
  reason="a Wine client error"
elif ((status == 1)) && ! [[ -s $scratch/out || -s $scratch/err ]]; then
  reason="a silent status 1"
fi
if [[ -n $reason ]]; then
  echo "retrying ${1##*/}${2+ ${*:2}} after $reason" >&2
  rm -rf "$scratch"
  trap - EXIT TERM INT HUP
  exec "$wine" "$@"
fi

cat "$scratch/out"
if [[ -f $scratch/err ]]; then
  cat "$scratch/err" >&2
fi
exit "$status"
