# Shared helpers of the end-to-end shell drivers; sourced, never run. A driver sets `case_name`
# before each case and reads `failures` at its end.

failures=0
case_name=${case_name:-}

# The suite may itself run in a GitHub Actions job: its workflow commands would change what
# the cases compare. The cases about them set the variables themselves.
unset GITHUB_ACTIONS TEST_ANNOTATIONS

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# wait_for EXPRESSION [TENTHS]: waits up to TENTHS tenths of a second (default 300: a slow,
# loaded machine) for the shell expression to hold; false if it never did.
wait_for() {
  local i limit=${2:-300}
  for ((i = 0; i < limit; i++)); do
    if eval "$1"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# A process that has ended, including one that is a zombie nobody reaped yet.
process_gone() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ -z $state || $state == Z ]]
}

# pid_count DIR: how many tools wrote their process id into DIR (see testprog/hang.cpp).
pid_count() { find "$1" -type f | wc -l; }

# processes_with_env PATTERN ENTRY: the processes whose command line matches PATTERN (pgrep -f)
# and whose environment holds ENTRY (NAME=VALUE) whole, which tells this run's processes from
# other runs of the same programs.
processes_with_env() {
  local pid
  for pid in $(pgrep -f "$1"); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "$2"; then
      echo "$pid"
    fi
  done
}

# ours PATTERN: this run's processes matching PATTERN, told from other runs by the HANG_PID_DIR
# its tools carry in their environment (the driver exports it).
ours() { processes_with_env "$1" "HANG_PID_DIR=$HANG_PID_DIR"; }

# expect_ours_end PATTERN WHAT: this run's processes matching PATTERN end within 60 s of WHAT,
# or the case fails naming them and they are killed.
expect_ours_end() {
  local pattern=$1
  if ! wait_for '[[ -z $(ours "$pattern") ]]' 600; then
    fail "tool processes outlived $2: $(ours "$pattern")"
    ours "$pattern" | xargs -r kill -KILL
  fi
}

# expect_all_gone DIR: every process that wrote its id into DIR ends (bounded), or the case
# fails naming it.
expect_all_gone() {
  local pid
  for pid in $(ls "$1"); do
    wait_for "process_gone $pid" || fail "process $pid outlived the runner"
  done
}

# expect_empty DIR: nothing is left in DIR (a private temporary directory).
expect_empty() {
  local left
  left=$(find "$1" -mindepth 1)
  [[ -z $left ]] || fail "left in $1: $left"
}

# kill_listed DIR PROGRAM: kills what a failed case left: the processes in DIR still running
# PROGRAM (checked, so a recycled process id is never hit).
kill_listed() {
  local pid
  for pid in $(find "$1" -type f -printf '%f\n' 2>/dev/null); do
    if grep -qF "$2" "/proc/$pid/cmdline" 2>/dev/null; then
      kill -KILL "$pid"
    fi
  done
}

# finish NAME: the driver's end: its status and a closing line.
finish() {
  if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "all $1 passed"
}
