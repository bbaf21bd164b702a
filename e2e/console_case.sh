#!/usr/bin/env bash
# Under Wine with a pseudo-terminal (util-linux `script`), which Wine turns into a real console
# for the program: the console path of the Windows build, end to end. Colour is on by itself
# (no --color) and Wine's console shows it as the terminal's escape sequences; text written to
# the console in UTF-16 reaches the terminal as UTF-8, so a tool path with non-ASCII letters
# appears intact in a failure, and so does a crashing test's non-ASCII name in the crash line;
# Ctrl+C typed on the terminal ends a run with the interrupted line and leaves no tool behind.
#
#   console_case.sh <wine> <new_alarm_intake.exe> <hang.exe> <work dir> <e2e_crash_tests.exe>
set -uo pipefail
source "$(dirname "$0")/lib.sh"

wine=$1
intake=$2
hang=$3
work=$4
crash_tests=$5

rm -rf "$work" && mkdir -p "$work/pids" "$work/tmp"
# Wine reads the Unix environment and command line in the locale's character set.
export LC_ALL=C.UTF-8 WINEDEBUG=-all HANG_PID_DIR=$work/pids TMP=$work/tmp TEMP=$work/tmp
unset NO_COLOR TEST_NOCAPTURE TEST_THREADS TEST_TOTAL_SHARDS TEST_SHARD_INDEX \
  TESTBRIDGE_TEST_ONLY TEST_FAIL_IF_NO_TESTS TEST_REPORT_FILE XML_OUTPUT_FILE
cd "$work" || exit 1

# What the terminal shows is typed into a FIFO this script holds open, so `script` never sees
# the end of its input while the program runs.
mkfifo "$work/keys"
exec 3<>"$work/keys"

# on_console <transcript> <command...>: the command on a pseudo-terminal, its screen in the
# transcript; returns its status. The terminal is made wide, or Wine breaks every line at the
# 80 columns it assumes.
on_console() {
  local transcript=$1
  shift
  local status attempt
  for attempt in 1 2; do
    script -qfec "stty cols 2000 rows 50; exec $(printf '%q ' "$@")" /dev/null <&3 \
      >"$work/$transcript.screen" 2>&1
    status=$?
    # Wine draws the screen: it hides and shows the cursor around each write, moves the cursor
    # over a space, clears to the end of the line and selects the character set. Only the text
    # and its colours stay, one line per line.
    perl -pe 's/\e\[\?25[hl]//g; s/\e\[K//g; s/\e\(B//g; s/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\r//g' \
      <"$work/$transcript.screen" >"$work/$transcript"
    # Under load Wine now and then gives up before the program starts: status 1 and no text,
    # which none of these runs ends with. As scripts/wine_retry.sh does, such a start is made
    # once more, and said.
    if ((status != 1)) || [[ -s $work/$transcript ]] || ((attempt == 2)); then
      break
    fi
    echo "$case_name: retrying after a silent status 1" >&2
  done
  return $status
}

# A passing check: "ok" in green, chosen by the runner itself because its output is a console.
esc=$'\e'
case_name=passing
on_console passing "$wine" "$intake" --test-threads 1 --exact stdin_body_accepted
status=$?
[[ $status == 0 ]] || fail "passing run status $status: $(cat -v "$work/passing")"
grep -q "^test stdin_body_accepted \.\.\. $esc\[32mok$esc\[m$" "$work/passing" ||
  fail "no green ok: $(cat -v "$work/passing.screen")"

# A tool path with non-ASCII letters, named by the failure exactly as given.
case_name=unicode
tool="Ünïcødé→✓/vesk.exe"
TOOL_BIN_EXE_vesk=$tool on_console unicode "$wine" "$intake" --test-threads 1 \
  --exact stdin_body_accepted
status=$?
[[ $status == 101 ]] || fail "missing tool status $status: $(cat -v "$work/unicode")"
grep -qF "NotFoundError { path: \"$tool\" }" "$work/unicode" ||
  fail "the tool path is not shown intact: $(cat -v "$work/unicode")"

# A crash in a test whose name is not ASCII: the line, written by the crash handler with no
# allocation, reaches the console as text, not as bytes read in the console's code page.
case_name=crash_line
test="segfaults_ünïcødé→✓"
on_console crash_line "$wine" "$crash_tests" --include-ignored --exact "$test"
status=$?
# 0xC0000005, of which Wine hands the low byte to its Unix parent.
[[ $status == 5 ]] || fail "crash status $status, expected 5: $(cat -v "$work/crash_line")"
grep -qxF "crashed with exception 0xC0000005 (access violation) in test $test; tests running: $test" \
  "$work/crash_line" || fail "the crash line is not shown intact: $(cat -v "$work/crash_line")"

# Ctrl+C typed while two checks wait on tools that never end, once the run's first line is on
# the screen. Under heavy load Wine has been seen, once in about fifty runs, to show nothing for
# a minute, and once in about 1,500 to run the program on a console that never came up (its
# text and Ctrl+C lost): such a start is ended and made once more, with what was seen on
# standard error.
case_name=interrupted
started=0
for attempt in 1 2; do
  rm -f "$HANG_PID_DIR"/*
  TOOL_BIN_EXE_vesk=$hang on_console interrupted "$wine" "$intake" --test-threads 2 &
  runner=$!
  if wait_for '(( $(pid_count "$HANG_PID_DIR") >= 2 )) &&
      grep -Eq "running( |$esc\[[0-9]*C)3" "$work/interrupted.screen"' 600; then
    started=1
    break
  fi
  echo "attempt $attempt: the run never showed its tools started; screen:" \
    "$(cat -v "$work/interrupted.screen")" \
    "processes: $(ps -o pid,stat,args --ppid "$runner" --pid "$runner")" >&2
  ours hang.exe | xargs -r kill -KILL
  ours new_alarm_intake.exe | xargs -r kill -KILL
  pgrep -P "$runner" | xargs -r kill -KILL
  wait "$runner"
done
if ((started)); then
  printf '\003' >&3
else
  fail "the run never showed its tools started"
fi
wait "$runner"
status=$?
# 0xC000013A, of which Wine hands the low byte to its Unix parent.
[[ $status == 58 ]] || fail "Ctrl+C status $status, expected 58"
# The terminal echoes the key as ^C before the line.
grep -Eq '^(\^C)?interrupted by Ctrl\+C while running: [a-z_]+, [a-z_]+$' "$work/interrupted" ||
  fail "no line naming the running tests: $(cat -v "$work/interrupted")"
expect_ours_end hang.exe "Ctrl+C"
finish "console cases"
