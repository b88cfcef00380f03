#!/usr/bin/env bash
# korvan-sim sweep on this machine: tables and generators, the results
# table, reruns to the same bytes, resuming after a kill, a killed case, bad
# sweep files, and run --junit.
#   sweep-test.sh KORVAN_SIM PYTHON WORKDIR
set -euo pipefail
sim="$1"
python="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
data="$here/data"
checks=("$python" "$here/checks.py")
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== a table: substitution, the results table, the JUnit report"
"$sim" sweep "$data/table.csv" --out table -j 2 --collect "crew(KV1)" "ground(KV1)" > table.log
head -1 table/results.csv | grep -qx 'case,height,fall,seed,exit_status,expectations_passed,expectations_failed,crew(KV1),ground(KV1),wall_time_s' ||
  fail "header: $(head -1 table/results.csv)"
"${checks[@]}" row table/results.csv low height=5 fall=0.5 seed=7 exit_status=0 expectations_passed=3 \
  expectations_failed=0 "crew(KV1)=3" "ground(KV1)=0"
"${checks[@]}" row table/results.csv odd height=12 seed=9 exit_status=0
grep -q 'until altitude(KV1) > 20 timeout 60' table/cases/high/hop.ksim || fail "no substitution in high's script"
"${checks[@]}" sweep-junit table/junit.xml low,high,odd
grep -q '"sha256"' table/manifest.json && grep -q '"seed": "8"' table/manifest.json || fail "manifest"
grep -q 'ModuleDate\|"date"' table/manifest.json || fail "no module date in the manifest"
# The cases ran korvan-sim-run, the runner beside the program, with its
# digest recorded as an input.
runner="$(dirname "$sim")/korvan-sim-run"
[ -x "$runner" ] || fail "no korvan-sim-run beside $sim"
"$python" - table/manifest.json "$runner" <<'PY' || fail "the runner is not among the manifest's inputs"
import hashlib, json, sys
inputs = json.load(open(sys.argv[1]))["inputs"]
digest = hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest()
assert any(i["kind"] == "runner" and i["sha256"] == digest for i in inputs), inputs
PY
# A folder with a sweep is not run over.
if "$sim" sweep "$data/table.csv" --out table 2> again.err; then fail "ran over a sweep"; fi
grep -q "holds a sweep already" again.err || fail "$(cat again.err)"

echo "== each case runs in a root folder of its own, kept in its folder"
# One at a time: a root shared or reused by the next case would show the
# first case's mark to the second.
"$sim" sweep "$data/roots.csv" --out roots -j 1 > roots.log || fail "$(cat roots.log roots/cases/*/stderr.txt)"
for c in first second; do
  [ "$(cat "roots/cases/$c/root/mark.txt")" = "$c" ] || fail "case $c's mark is not in its own root"
done
"${checks[@]}" row roots/results.csv second exit_status=0 expectations_passed=3 expectations_failed=0

echo "== generators: grid order, seeds from the base, ranges and strata"
"$sim" sweep "$data/grid.sweep" --out grid -j 3 > /dev/null
"${checks[@]}" row grid/results.csv g-001 height=4 fall=0.5
"${checks[@]}" row grid/results.csv g-002 height=4 fall=1
"${checks[@]}" row grid/results.csv g-003 height=6 fall=0.5
"${checks[@]}" row grid/results.csv g-006 height=8 fall=1
[ "$(wc -l < grid/results.csv)" -eq 7 ] || fail "grid: not 6 cases"
"${checks[@]}" seeds grid/results.csv 0
"$sim" sweep "$data/mc.sweep" --out mc -j 1 > /dev/null
"${checks[@]}" seeds mc/results.csv 12345
"${checks[@]}" uniform mc/results.csv height 3 9
"$sim" sweep "$data/lhs.sweep" --out lhs -j 4 > /dev/null
"${checks[@]}" seeds lhs/results.csv 99
"${checks[@]}" strata lhs/results.csv height 2 12
"${checks[@]}" strata lhs/results.csv fall 0.2 1.2
# The same sweep in another order of running gives the same table.
"$sim" sweep "$data/mc.sweep" --out mc4 -j 4 > /dev/null
"${checks[@]}" same mc/results.csv mc4/results.csv

echo "== --slurm: a job array of every case; with --resume, of those without a result"
"$sim" sweep "$data/grid.sweep" --out grid-slurm --slurm > /dev/null
grep -qx "#SBATCH --array=1-6" grid-slurm/sweep.sbatch || fail "array: $(grep array grid-slurm/sweep.sbatch)"
grep -q -- '--case "$SLURM_ARRAY_TASK_ID"' grid-slurm/sweep.sbatch || fail "no --case in the script"
# Lost results, and an empty result and an empty report as a power cut may
# leave them.
rm grid/cases/g-00[246]/result.json
: > grid/cases/g-003/result.json
: > grid/cases/g-001/junit.xml
"$sim" sweep "$data/grid.sweep" --out grid --slurm --resume > grid-slurm.log
grep -q "1 cases done already, 5 to run" grid-slurm.log || fail "$(cat grid-slurm.log)"
grep -qx "#SBATCH --array=1-4,6" grid/sweep.sbatch || fail "array: $(grep array grid/sweep.sbatch)"
[ "$(grep -c '^#   [0-9]' grid/sweep.sbatch)" -eq 5 ] && grep -q '^#   6  g-006$' grid/sweep.sbatch ||
  fail "the listed tasks: $(grep '^#   ' grid/sweep.sbatch)"
"$sim" sweep "$data/grid.sweep" --out grid -j 3 --resume > /dev/null
"$sim" sweep "$data/grid.sweep" --out grid --slurm --resume > grid-slurm.log
grep -q "nothing to submit" grid-slurm.log || fail "$(cat grid-slurm.log)"

echo "== --case reruns one case to the same bytes"
"$sim" sweep "$data/mc.sweep" --out kept --save --trace --events > /dev/null
cp -r kept/cases/case-002 case-002.first
"$sim" sweep "$data/mc.sweep" --out kept --save --trace --events --case 2 > case.log
grep -q "^case-002: passed" case.log || fail "$(cat case.log)"
for f in final.scn trace.csv events.jsonl junit.xml stdout.txt hop.ksim; do
  cmp "case-002.first/$f" "kept/cases/case-002/$f" || fail "case-002/$f differs after --case"
done
"$sim" sweep "$data/mc.sweep" --gather kept > /dev/null
"${checks[@]}" same mc/results.csv kept/results.csv

echo "== a sweep killed outright goes on with --resume"
setsid "$sim" sweep "$data/slow.sweep" --out slow -j 2 > slow.log 2>&1 &
sweep_pid=$!
for _ in $(seq 600); do
  [ "$(ls slow/cases/*/result.json 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.05
done
# The sweep and the runs it started, all at once (their own process group).
kill -KILL -- "-$sweep_pid"
wait "$sweep_pid" 2> /dev/null || true
done_before=$(ls slow/cases/*/result.json | wc -l)
[ "$done_before" -ge 2 ] && [ "$done_before" -lt 6 ] || fail "$done_before cases done before the kill"
sha256sum slow/cases/*/result.json > finished.sha
"$sim" sweep "$data/slow.sweep" --out slow -j 2 --resume > resume.log
grep -q "$done_before cases done already, $((6 - done_before)) to run" resume.log || fail "$(cat resume.log)"
sha256sum -c --quiet finished.sha || fail "a finished case ran again"
"$sim" sweep "$data/slow.sweep" --out slow-whole -j 3 > /dev/null
"${checks[@]}" same slow/results.csv slow-whole/results.csv

echo "== SIGTERM stops the sweep and its runs; --gather lists what has not run"
"$sim" sweep "$data/slow.sweep" --out term -j 2 > term.log 2>&1 &
sweep_pid=$!
for _ in $(seq 600); do
  [ "$(ls term/cases/*/result.json 2>/dev/null | wc -l)" -ge 1 ] && break
  sleep 0.05
done
kill -TERM "$sweep_pid"
status=0
wait "$sweep_pid" || status=$?
[ "$status" -eq 130 ] || fail "exit status $status after SIGTERM: $(cat term.log)"
[ -z "$(pgrep -P "$sweep_pid")" ] || fail "runs left behind"
grep -q "interrupted: the cases that were running will run again with --resume" term.log || fail "$(cat term.log)"
done_before=$(ls term/cases/*/result.json | wc -l)
status=0
"$sim" sweep "$data/slow.sweep" --gather term > gather.log || status=$?
[ "$status" -eq 1 ] || fail "gather with cases missing: exit status $status"
grep -q "6 cases, $done_before passed, 0 failed, $((6 - done_before)) not run" gather.log || fail "$(cat gather.log)"
"${checks[@]}" row term/results.csv case-006 "exit_status=not run"
"$sim" sweep "$data/slow.sweep" --out term -j 3 --resume > /dev/null
"${checks[@]}" same term/results.csv slow-whole/results.csv

echo "== a run killed by a signal is a failed case; the sweep goes on"
"$sim" sweep "$data/victim.csv" --out victim -j 3 > victim.log 2>&1 &
sweep_pid=$!
victim=""
# The victim's run: the sweep's child that runs with the victim's seed (2).
for _ in $(seq 600); do
  for p in $(pgrep -P "$sweep_pid"); do
    if tr '\0' ' ' < "/proc/$p/cmdline" 2> /dev/null | grep -q -- " --seed 2 "; then victim="$p"; fi
  done
  [ -n "$victim" ] && break
  sleep 0.02
done
[ -n "$victim" ] || fail "the victim's run never started"
kill -KILL "$victim"
status=0
wait "$sweep_pid" || status=$?
[ "$status" -eq 1 ] || fail "sweep exit status $status with a killed case"
"${checks[@]}" row victim/results.csv victim "exit_status=signal 9" expectations_passed= expectations_failed=
"${checks[@]}" row victim/results.csv last exit_status=0 expectations_passed=1
grep -q "1 failed: victim (signal 9)" victim.log || fail "$(cat victim.log)"
grep -q 'the run ended with signal 9' victim/junit.xml || fail "no error for the killed case in junit.xml"

echo "== on a terminal: a progress bar, failures above it"
sock="korvan-sweep-$$"
trap 'tmux -L "$sock" kill-server > /dev/null 2>&1 || true' EXIT
tmux -L "$sock" new-session -d -x 150 -y 10 "'$sim' sweep '$data/bar.csv' --out bar -j 3; echo status \$?; sleep 60"
bar=""
for _ in $(seq 300); do
  screen="$(tmux -L "$sock" capture-pane -p)"
  if grep -q "2/3 done, 1 failed, 1 running" <<< "$screen"; then bar="$screen"; break; fi
  sleep 0.02
done
[ -n "$bar" ] || fail "no progress bar: $screen"
grep -q '^failing: FAILED, exit status 1, 1 passed, 1 failed' <<< "$bar" || fail "no failure line: $bar"
grep -q '^\[####################..........\] 2/3 done, 1 failed, 1 running, [0-9:]* left' <<< "$bar" || fail "bar: $bar"
! grep -q '^quick' <<< "$bar" || fail "a passed case has a line of its own: $bar"
for _ in $(seq 2400); do
  screen="$(tmux -L "$sock" capture-pane -p)"
  grep -q "^status" <<< "$screen" && break
  sleep 0.05
done
grep -q "^sweep: 3 cases, 2 passed, 1 failed: failing (1)" <<< "$screen" || fail "end: $screen"
grep -q "^status 1" <<< "$screen" || fail "end: $screen"
tmux -L "$sock" kill-server

echo "== bad sweep files: file, line and what was expected"
check_error() {  # NAME EXPECTED-TEXT, with the file's text on standard input
  cat > "$1"
  if "$sim" sweep "$1" --out "bad-$1" 2> "$1.err"; then fail "$1 was taken"; fi
  grep -qF "$2" "$1.err" || fail "$1: expected '$2' in: $(cat "$1.err")"
}
cp "$data/hop.ksim" .
printf 'case,scenario,script\nx,,hop.ksim\n' | check_error header.csv "header.csv:1: expected the header case,scenario,script,seed"
printf 'case,scenario,script,seed,h\nx,,hop.ksim,1,2\ny,,hop.ksim,-1,2\n' | check_error seed.csv "seed.csv:3: expected a seed"
printf 'case,scenario,script,seed\nx,,hop.ksim,1\nx,,hop.ksim,2\n' | check_error twice.csv "twice.csv:3: a second case named x"
printf 'case,scenario,script,seed\nx,,none.ksim,1\n' | check_error missing.csv "missing.csv:2: no script file none.ksim"
printf 'case,scenario,script,seed\n3,,hop.ksim,1\n' | check_error number.csv "number.csv:2: expected a case named by a number to be its place"
printf 'case,scenario,script,seed,h\nx,,hop.ksim,1\n' | check_error short.csv "short.csv:2: expected 5 fields"
printf 'case,scenario,script,seed,h\nx,,hop.ksim,1,"2\n' | check_error quote.csv "quote.csv:2: not CSV"
printf 'script hop.ksim\n\ngrid\nparam h uniform 1 2\n' | check_error kind.sweep "kind.sweep:4: a grid takes values or range"
printf 'script hop.ksim\nmonte-carlo 3\nparam h uniform 1 2\n' | check_error noseed.sweep "noseed.sweep:2: random draws need a base seed"
printf 'script hop.ksim\nseed 1\nlatin-hypercube 3\nparam h normal 1 -2\n' | check_error sd.sweep "sd.sweep:4: expected a DEVIATION"
printf 'script hop.ksim\nbogus 1\n' | check_error word.sweep "word.sweep:2: expected scenario, script, seed"
printf 'script hop.ksim\ngrid\nparam h values 1\nparam h values 2\n' | check_error dup.sweep "dup.sweep:4: expected each parameter once"
printf 'script hop.ksim\ngrid\nparam height values 1\n' | check_error subst.sweep "hop.ksim:2: \${fall} is not a name of the sweep"

echo "== run --junit: a suite per script, a case per expect line, failures with line and what was found"
status=0
"$sim" run --script "$data/failing.ksim" --quiet --junit run.xml --collect "crew(KV1)" 2> /dev/null || status=$?
[ "$status" -eq 1 ] || fail "run exit status $status"
"${checks[@]}" junit run.xml "$data/failing.ksim" 2 1 3 "found 3"
grep -q '<property name="collect crew(KV1)" value="3"' run.xml || fail "no collected crew in run.xml"
echo "sweep tests passed"
