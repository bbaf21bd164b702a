#!/usr/bin/env bash
# Report files at paths that are not plain new files, end to end on Linux: a link, a FIFO, a
# directory, one path named twice, a missing parent, no permission, devices, and a stop. (A crash while the temporary
# files exist: e2e/drivers/check_report_crash.cmake, on both platforms.)
#
#   report_path_cases.sh <e2e_fixture_tests> <work dir>
#
# Each case runs the program with report variables and checks the status, standard error whole,
# what is at the report path afterwards, and that no temporary report file (.NAME.tmp-PID-N)
# was left in the directories involved.
set -uo pipefail

source "$(dirname "$0")/lib.sh"

fixture=$(realpath "$1")
work=$2
ulimit -c 0

skipped=()

# The quick run every case makes unless it names its own: one test that passes.
quick=(--exact passes_quietly --test-threads 1)

# run_case NAME STATUS STDERR VAR=VALUE...: runs the fixture with the variables, in the case's
# own directory $dir (created empty beforehand by setup_case), and checks status and stderr.
setup_case() {
  case_name=$1
  dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir"
}

run_case() {
  local status=$1 stderr=$2
  shift 2
  (cd "$dir" && env "$@" "$fixture" "${quick[@]}" >"$dir/out" 2>"$dir/err")
  check_end "$status" "$stderr"
}

check_end() {
  local actual=$?
  [[ $actual == "$1" ]] || fail "exit status $actual, expected $1; stderr: $(cat "$dir/err")"
  [[ $(cat "$dir/err") == "$2" ]] || fail "stderr is '$(cat "$dir/err")', expected '$2'"
}

# No temporary report file in any of the directories given.
no_temporary() {
  local left
  left=$(find "$@" -maxdepth 1 -name '.*.tmp-*' 2>/dev/null)
  [[ -z $left ]] || fail "temporary report file left: $left"
}

# Refused before anything runs: the one line, status 101, and not a byte of the console report.
refused() {
  [[ ! -s $dir/out ]] || fail "the run started: $(cat "$dir/out")"
}

is_junit() { grep -q '</testsuites>' "$1" || fail "$1 holds no whole JUnit document"; }

# --- Targets that are files or places -----------------------------------------------------

setup_case link
mkdir "$dir/real"
ln -s real/report.xml "$dir/report.xml"
run_case 0 "" XML_OUTPUT_FILE=report.xml   # dangling: the target is created through the link
run_case 0 "" XML_OUTPUT_FILE=report.xml   # and then replaced
[[ -L $dir/report.xml ]] || fail "the link was replaced"
is_junit "$dir/real/report.xml"
no_temporary "$dir" "$dir/real"

setup_case fifo
mkfifo "$dir/report.fifo"
cat "$dir/report.fifo" >"$dir/read" &
reader=$!
run_case 0 "" "TEST_REPORT_FILE=junit:$dir/report.fifo"
# A runner that never opened the FIFO leaves the reader waiting: end it after a while.
for ((i = 0; i < 100; i++)); do
  kill -0 "$reader" 2>/dev/null || break
  sleep 0.1
done
kill "$reader" 2>/dev/null
wait "$reader"
[[ -p $dir/report.fifo ]] || fail "the FIFO was replaced"
is_junit "$dir/read"
no_temporary "$dir"

setup_case directory
mkdir "$dir/report.xml"
run_case 101 "error: the report file $dir/report.xml is a directory" \
  "XML_OUTPUT_FILE=$dir/report.xml"
refused
[[ -d $dir/report.xml && -z $(ls -A "$dir/report.xml") ]] || fail "the directory was changed"
no_temporary "$dir"

setup_case same_path_twice
ln -s same.xml "$dir/alias.xml"
run_case 101 "error: XML_OUTPUT_FILE and TEST_REPORT_FILE name the same report file same.xml" \
  XML_OUTPUT_FILE=same.xml TEST_REPORT_FILE=json:same.xml
refused
touch "$dir/same.xml"
run_case 101 \
  "error: XML_OUTPUT_FILE and TEST_REPORT_FILE name the same report file same.xml (also as alias.xml)" \
  XML_OUTPUT_FILE=same.xml TEST_REPORT_FILE=junit:alias.xml
refused
[[ ! -s $dir/same.xml ]] || fail "a report was written"
no_temporary "$dir"

setup_case missing_parent
run_case 101 \
  "error: cannot write the report file $dir/missing/report.xml: No such file or directory (os error 2)" \
  "XML_OUTPUT_FILE=$dir/missing/report.xml"
refused
[[ ! -e $dir/missing ]] || fail "the parent was created"

# No permission: as root every place is writable, so the run is made as nobody.
setup_case no_permission
mkdir "$dir/locked" && chmod 755 "$dir" && chmod 555 "$dir/locked"
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if "${as_nobody[@]}" test -x "$fixture" 2>/dev/null && "${as_nobody[@]}" test -r "$dir"; then
  (cd "$dir" && env XML_OUTPUT_FILE=locked/report.xml "${as_nobody[@]}" "$fixture" "${quick[@]}" \
    >"$dir/out" 2>"$dir/err")
  check_end 101 "error: cannot write the report file locked/report.xml: Permission denied (os error 13)"
  refused
  [[ -z $(ls -A "$dir/locked") ]] || fail "something was written: $(ls -A "$dir/locked")"
else
  skipped+=("no permission: cannot run the program as nobody (setpriv)")
fi

# --- Devices --------------------------------------------------------------------------------

# A stand-in made with mknod in the case's directory: the null device, and the full one, whose
# every write fails (ENOSPC). The failing file is named at the end with 101, after the summary;
# the other file is still committed.
setup_case devices
if mknod "$dir/null" c 1 3 2>/dev/null && mknod "$dir/full" c 1 7 2>/dev/null &&
  echo probe >"$dir/null" 2>/dev/null; then
  run_case 0 "" "XML_OUTPUT_FILE=$dir/null" "TEST_REPORT_FILE=json:$dir/null.jsonl"
  [[ -c $dir/null ]] || fail "the null device is no longer a device"
  [[ -s $dir/null.jsonl ]] || fail "the other report was not written"
  run_case 101 \
    "error: cannot write the report file $dir/full: No space left on device (os error 28)" \
    "XML_OUTPUT_FILE=$dir/full" "TEST_REPORT_FILE=json:$dir/beside.jsonl"
  [[ -c $dir/full ]] || fail "the full device is no longer a device"
  grep -q '"event": "ok"' "$dir/beside.jsonl" || fail "the other report was not committed"
  grep -q '^test result: ok' "$dir/out" || fail "no summary before the error line"
  no_temporary "$dir"
else
  skipped+=("devices: mknod makes no usable device here")
fi

# The real /dev/null and /dev/stdout, inside a private mount namespace whose /dev is a scratch
# directory holding stand-ins: the old fault replaced them with regular files, which must not
# reach the machine's own /dev.
setup_case dev_paths
dev=$dir/dev
mkdir "$dev"
if unshare -m --propagation private true 2>/dev/null && mknod "$dev/null" c 1 3 2>/dev/null; then
  ln -s /proc/self/fd "$dev/fd"
  ln -s /proc/self/fd/1 "$dev/stdout"
  ln -s /proc/self/fd/2 "$dev/stderr"
  in_namespace() {
    unshare -m --propagation private bash -c 'mount --bind "$1" /dev && shift && exec "$@"' \
      bash "$dev" "$@"
  }
  case_name=dev_null
  (cd "$dir" && in_namespace env XML_OUTPUT_FILE=/dev/null TEST_REPORT_FILE=json:/dev/null.jsonl \
    "$fixture" "${quick[@]}" >"$dir/out" 2>"$dir/err")
  check_end 0 ""
  [[ -c $dev/null ]] || fail "/dev/null is no longer a device"
  [[ -s $dev/null.jsonl ]] || fail "the report beside it was not written"

  # Standard output a pipe, then a file: the document follows the console report.
  for stdout_kind in pipe file; do
    case_name="dev_stdout ($stdout_kind)"
    if [[ $stdout_kind == pipe ]]; then
      (cd "$dir" && in_namespace env XML_OUTPUT_FILE=/dev/stdout "$fixture" "${quick[@]}" \
        2>"$dir/err" | cat >"$dir/out")
    else
      (cd "$dir" && in_namespace env XML_OUTPUT_FILE=/dev/stdout "$fixture" "${quick[@]}" \
        >"$dir/out" 2>"$dir/err")
    fi
    check_end 0 ""
    [[ -L $dev/stdout ]] || fail "/dev/stdout is no longer a link"
    grep -q '^test result: ok' "$dir/out" || fail "the console report is gone: $(cat "$dir/out")"
    is_junit "$dir/out"
    [[ $(tail -n1 "$dir/out") == *'</testsuites>' ]] || fail "the document does not end the output"
  done
  no_temporary "$dir" "$dev"
else
  skipped+=("/dev/null and /dev/stdout: no private mount namespace here (unshare -m)")
fi

# --- A stop ---------------------------------------------------------------------------------

# SIGTERM while a test runs: each report is put in place whole, the running test failed as
# interrupted; no temporary file stays.
setup_case stopped
(cd "$dir" && exec env XML_OUTPUT_FILE=stopped.xml TEST_REPORT_FILE=json:stopped.jsonl \
  "$fixture" --include-ignored --exact waits_forever >"$dir/out" 2>"$dir/err") &
runner=$!
for ((i = 0; i < 300; i++)); do
  grep -qs '"name": "waits_forever"' "$dir"/.stopped.jsonl.tmp-* && break
  sleep 0.1
done
kill -TERM "$runner"
wait "$runner"
status=$?
[[ $status == 143 ]] || fail "exit status $status, expected 143 (SIGTERM)"
grep -q '<testcase [^>]*name="waits_forever"[^>]*><error message="interrupted by SIGTERM"' \
  "$dir/stopped.xml" || fail "the JUnit file lacks the interrupted test: $(cat "$dir/stopped.xml")"
[[ $(tail -n 2 "$dir/stopped.jsonl") == \
  '{ "type": "test", "name": "waits_forever", "event": "failed", "message": "interrupted by SIGTERM" }'*'{ "type": "suite", "event": "failed", "passed": 0, "failed": 1, '* ]] ||
  fail "the JSON file does not end with the interrupted test: $(cat "$dir/stopped.jsonl")"
no_temporary "$dir"

for reason in "${skipped[@]}"; do
  echo "SKIPPED: $reason"
done
finish "report path cases"
