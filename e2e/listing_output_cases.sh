#!/usr/bin/env bash
# A listing whose standard output fails: a full device, a pipe nobody reads any more, and a log
# file that cannot be written. Each ends with 101 and one error line; what was listed before a
# failure of the log file still comes before that line, byte for byte. One table.
#
#   listing_output_cases.sh <new_alarm_intake> <work dir>
set -uo pipefail

intake=$1
work=$2
source "$(dirname "$0")/lib.sh"
rm -rf "$work" && mkdir -p "$work"

full="error: io error when listing tests: No space left on device (os error 28)"
broken="error: io error when listing tests: Broken pipe (os error 32)"
# The deprecation warning has no line end of its own; the listing's first line and then the
# error follow it.
logged='warning: `--logfile` is deprecatedmessage_file_body_accepted: test'"
$full"

# Standard output on each target; stderr goes to $work/err, or with "both" to $work/out too.
to_full() { "$@" >/dev/full 2>"$work/err"; }
# A FIFO whose one reader has gone: every write fails with EPIPE, with no race against a reader
# that ends on its own time.
to_closed_pipe() {
  rm -f "$work/fifo" && mkfifo "$work/fifo"
  exec 3<>"$work/fifo" 4>"$work/fifo"
  exec 3<&-
  "$@" >&4 2>"$work/err"
  local status=$?
  exec 4>&-
  return $status
}
to_file_both() { "$@" >"$work/err" 2>&1; }

while IFS=';' read -r name target expected args; do
  [[ -z $name || $name == \#* ]] && continue
  case_name=$name
  # shellcheck disable=SC2086 # ARGS is a list of words
  TEST_ALLOW_UNSTABLE=1 "$target" "$intake" --list $args
  status=$?
  [[ $status == 101 ]] || fail "exit status $status, expected 101"
  [[ $(cat "$work/err") == "${!expected}" ]] ||
    fail "standard error is not the expected text: $(cat "$work/err")"
done <<TABLE
# name;target;expected (variable);arguments
full device, pretty;to_full;full;
full device, terse;to_full;full;--format terse
full device, json;to_full;full;--format json -Z unstable-options
closed pipe, pretty;to_closed_pipe;broken;
closed pipe, json;to_closed_pipe;broken;--format json -Z unstable-options
log file on a full device;to_file_both;logged;--logfile /dev/full
TABLE

finish "listing output cases"
