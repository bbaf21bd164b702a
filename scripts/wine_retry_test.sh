#!/usr/bin/env bash
# Tests wine_retry.sh against a stand-in Wine ($WINE) that runs its program with bash and counts its
# starts. Each case gives the program's script (it sees its attempt number as $ATTEMPT), and the
# exit status, standard output and error (as printf formats, so they can hold NUL bytes) and
# number of starts it expects.
set -uo pipefail

wrapper=$(cd "$(dirname "$0")" && pwd)/wine_retry.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
count=$(( $(cat "$WINE_STARTS" 2>/dev/null || echo 0) + 1 ))
echo "$count" >"$WINE_STARTS"
export ATTEMPT=$count
exec bash "$@"
EOF
chmod +x "$work/wine"
export WINE_STARTS=$work/starts WINE=$work/wine

failures=0
passes=0
client_error='echo "wine client error:2c: write: bad file descriptor" >&2; exit 1'
retry_note='retrying case.sh --flag after a Wine client error\n'

# check NAME SCRIPT STATUS STDOUT STDERR STARTS
check() {
  local name=$1 script=$2 status=$3 out=$4 err=$5 starts=$6
  rm -f "$WINE_STARTS"
  printf '%s\n' "$script" >"$work/case.sh"
  "$wrapper" "$work/case.sh" --flag </dev/null >"$work/out" 2>"$work/err"
  local got_status=$?
  local problems=()
  ((got_status == status)) || problems+=("status $got_status, expected $status")
  printf "$out" | cmp -s - "$work/out" || problems+=("stdout $(od -c "$work/out")")
  printf "$err" | cmp -s - "$work/err" || problems+=("stderr $(od -c "$work/err")")
  local got_starts
  got_starts=$(cat "$WINE_STARTS")
  ((got_starts == starts)) || problems+=("$got_starts starts, expected $starts")
  report "$name" "${problems[@]}"
}

report() {
  local name=$1
  shift
  if (($#)); then
    failures=$((failures + 1))
    printf 'FAILED %s\n' "$name"
    printf '  %s\n' "$@"
  else
    passes=$((passes + 1))
    printf 'ok %s\n' "$name"
  fi
}

check "passes through output without a final newline" \
  'printf "out"; printf "err" >&2' 0 "out" "err" 1
check "passes through NUL bytes and escapes" \
  'printf "a\0b\033[1m\n"; printf "\0" >&2' 0 'a\0b\033[1m\n' '\0' 1
check "passes through a failing status unchanged" \
  'echo partial; echo "assertion failed" >&2; exit 101' 101 'partial\n' 'assertion failed\n' 1
check "keeps the low byte Wine hands back" 'exit 9' 9 "" "" 1
check "does not repeat a real failure" \
  'echo "wine: something else" >&2; exit 1' 1 "" 'wine: something else\n' 1
check "repeats a run that ended in a Wine client error" \
  'if ((ATTEMPT == 1)); then echo early; '"$client_error"'; fi; echo out; echo err >&2' \
  0 'out\n' "${retry_note}err\n" 2
check "repeats only once" "$client_error" 1 "" "${retry_note}wine client error:2c: write: bad file descriptor\n" 2
check "reports the repeat's own failure" \
  'if ((ATTEMPT == 1)); then '"$client_error"'; fi; echo "real" >&2; exit 3' \
  3 "" "${retry_note}real\n" 2
check "repeats a run that ended silently with status 1" \
  'if ((ATTEMPT == 1)); then exit 1; fi; echo out' 0 'out\n' \
  'retrying case.sh --flag after a silent status 1\n' 2
check "does not repeat a status-1 run that wrote something" \
  'echo "real failure" >&2; exit 1' 1 "" 'real failure\n' 1
check "does not repeat a passing run that mentions the error" \
  'echo "wine client error: seen"; exit 0' 0 'wine client error: seen\n' "" 1

# Standard output and error on one pipe keep their order.
rm -f "$WINE_STARTS"
echo 'echo 1; echo 2 >&2; echo 3' >"$work/case.sh"
merged=$("$wrapper" "$work/case.sh" 2>&1)
problems=()
[[ $merged == $'1\n2\n3' ]] || problems+=("merged output '$merged'")
report "keeps the order of one shared stream" "${problems[@]}"

# Standard input reaches the program.
problems=()
echo 'cat' >"$work/case.sh"
got=$(echo "from stdin" | "$wrapper" "$work/case.sh")
[[ $got == "from stdin" ]] || problems+=("read '$got'")
report "passes standard input on" "${problems[@]}"

echo "$passes passed, $failures failed"
((failures == 0))
