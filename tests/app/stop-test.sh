#!/usr/bin/env bash
# A run stopped from outside keeps its files: with SIGINT, SIGTERM or SIGHUP
# korvan-sim finishes the frame, puts the trace, events and save in place,
# says what it wrote and exits with 128 + the signal's number, with nothing
# left beside the files. A run killed outright (SIGKILL) leaves its new
# texts behind; the next run writing the same file removes them, and only
# them.
#   stop-test.sh KORVAN_SIM MODULES_DIR
set -euo pipefail
sim=$(realpath "$1")
modules=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-stop.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# Job control: background jobs get SIGINT as a terminal's Ctrl+C gives it
# (without it the shell starts them with SIGINT ignored).
set -m

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits until a file matching the glob exists (with "-s": and is not
# empty), at most 20 s.
wait_for_file() {
  local test=${2:--s}
  local deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    for f in $1; do test "$test" "$f" && return 0; done
    sleep 0.05
  done
  fail "no file $1 appeared"
}

printf 'thrust KV1 hover 1\nrun 1000000\n' >long.ksim

for signal in INT TERM HUP; do
  rm -f trace.csv events.jsonl saved.scn err.txt
  "$sim" run --script long.ksim --trace trace.csv --events events.jsonl --save saved.scn --quiet \
    --modules "$modules" 2>err.txt &
  pid=$!
  pids+=("$pid")
  wait_for_file "trace.csv.$pid-*.tmp"
  kill -"$signal" "$pid"
  set +e
  wait "$pid"
  status=$?
  set -e
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || fail "SIG$signal: exit status $status, not $expected ($(cat err.txt))"
  grep -q "stopped by SIG$signal at t=" err.txt || fail "SIG$signal: no stop message: $(cat err.txt)"
  grep -qF "wrote the scenario saved.scn, the trace trace.csv and the events events.jsonl" err.txt ||
    fail "SIG$signal: the message does not say what was written: $(cat err.txt)"
  leftovers=$(find . -name '*.tmp')
  [ -z "$leftovers" ] || fail "SIG$signal: temporary files left: $leftovers"
  # The trace goes up to the frame the run stopped at, the events say so.
  stopped=$(grep -o '"frame":[0-9]*,"kind":"stopped"' events.jsonl | grep -o '[0-9]*')
  [ -n "$stopped" ] || fail "SIG$signal: the events have no stopped line"
  last=$(tail -1 trace.csv | cut -d, -f2)
  [ "$last" = "$stopped" ] || fail "SIG$signal: the trace ends at frame $last, the run stopped at $stopped"
  [ "$stopped" -gt 0 ] || fail "SIG$signal: no frame ran"
  # The save holds the state at the stop and loads again.
  "$sim" run saved.scn --save again.scn --quiet --modules "$modules" >/dev/null ||
    fail "SIG$signal: the save does not load again"
done

# A script read from standard input that waits for its next line stops at
# once too.
mkfifo lines
sleep 60 >lines &
writer=$!
pids+=("$writer")
"$sim" run --script - --trace trace.csv --quiet --modules "$modules" <lines 2>err.txt &
pid=$!
pids+=("$pid")
wait_for_file "trace.csv.$pid-*.tmp" -e
sleep 0.2
kill -INT "$pid"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "a run waiting for standard input did not stop on SIGINT"
set +e
wait "$pid"
status=$?
set -e
[ "$status" -eq 130 ] || fail "standard input: exit status $status, not 130 ($(cat err.txt))"
[ -s trace.csv ] || fail "standard input: no trace written"
kill "$writer" 2>/dev/null || true

# Killed outright: the new text stays behind until the same file is written
# again. Files of other names, other targets and writers still running stay.
rm -f trace.csv
"$sim" run --script long.ksim --trace trace.csv --quiet --modules "$modules" 2>/dev/null &
pid=$!
pids+=("$pid")
wait_for_file "trace.csv.$pid-*.tmp"
kill -KILL "$pid"
set +e
wait "$pid"
set -e
leftover=$(ls trace.csv."$pid"-*.tmp)
[ -f "$leftover" ] || fail "no leftover of the killed run"
keep=("trace.csv.notes.tmp" "trace.csv.1-1-1.tmp" "events.jsonl.$pid-1-1.tmp" "trace.csv.$pid-1-1.tmp.bak")
for f in "${keep[@]}"; do printf 'keep\n' >"$f"; done
"$sim" run --trace trace.csv --quiet --modules "$modules" >/dev/null || fail "the run after the kill failed"
[ ! -e "$leftover" ] || fail "the killed run's $leftover is still there after trace.csv was written again"
for f in "${keep[@]}"; do [ -f "$f" ] || fail "$f was removed"; done
echo ok
