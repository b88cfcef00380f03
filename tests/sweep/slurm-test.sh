#!/usr/bin/env bash
# A sweep on a real one-node Slurm cluster that this test starts itself:
# munge with a key of its own, slurmctld and slurmd on localhost with a
# configuration written into a temporary folder, all stopped at the end.
# The job array's results, gathered, must make the table a local sweep
# makes (less the wall time).
#   slurm-test.sh KORVAN_SIM PYTHON WORKDIR
# Exit status 77 (skipped) when Slurm or munge is not installed.
set -euo pipefail
sim="$1"
python="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
sweep_file="$here/../../examples/sweep/landing.sweep"
collect=(--collect "vy(KV1)" --collect "crew(KV1)")
for program in munged slurmctld slurmd sbatch squeue; do
  command -v "$program" > /dev/null || PATH="$PATH:/usr/sbin"
  command -v "$program" > /dev/null || { echo "SKIP: $program is not installed (scripts/setup.sh)"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
# The job number `sweep --submit` reports in its log.
submitted_job() {
  local job
  job="$(sed -n 's/^sweep: submitted job \([0-9]*\).*/\1/p' "$1")"
  [ -n "$job" ] || fail "no job in $1: $(cat "$1")"
  echo "$job"
}
# Waits up to a minute for a job to leave the queue.
wait_for_job() {
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$1" 2> /dev/null)" ] && return
    sleep 0.1
  done
  fail "job $1 still queued: $(squeue)"
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
cluster="$(mktemp -d /tmp/korvan-slurm.XXXXXX)"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
  done
  rm -rf "$cluster"
}
trap stop EXIT
mkdir -p "$cluster/munge" "$cluster/run" "$cluster/state" "$cluster/spool"
# munged wants its key private and its socket's folders open to all.
chmod 755 "$cluster" "$cluster/run"
chmod 700 "$cluster/munge"
head -c 1024 /dev/urandom > "$cluster/munge/munge.key"
chmod 400 "$cluster/munge/munge.key"
munged --key-file="$cluster/munge/munge.key" --socket="$cluster/run/munge.socket" \
  --pid-file="$cluster/munge/pid" --log-file="$cluster/munge/log" --seed-file="$cluster/munge/seed"
pids+=("$(cat "$cluster/munge/pid")")

# Two free ports for the controller and the node.
read -r ctld_port slurmd_port < <("$python" -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
host="$(hostname -s)"
user="$(id -un)"
export SLURM_CONF="$cluster/slurm.conf"
cat > "$SLURM_CONF" << CONF
ClusterName=korvantest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$cluster/run/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -i
for _ in $(seq 100); do [ -s "$cluster/slurmctld.pid" ] && break; sleep 0.05; done
pids+=("$(cat "$cluster/slurmctld.pid")")
slurmd
for _ in $(seq 100); do [ -s "$cluster/slurmd.pid" ] && break; sleep 0.05; done
pids+=("$(cat "$cluster/slurmd.pid")")
for _ in $(seq 200); do
  sinfo -h -o %t 2> /dev/null | grep -q idle && break
  sleep 0.1
done
sinfo -h -o %t | grep -q idle || fail "the node did not come up: $(tail -5 "$cluster"/slurm*.log)"

# Slurm's own parser takes the script.
"$sim" sweep "$sweep_file" --out parsed --slurm "${collect[@]}" > /dev/null
sbatch --test-only "parsed/sweep.sbatch" 2>&1 | grep -q "to start at" || fail "sbatch --test-only refused the script"

"$sim" sweep "$sweep_file" --out slurm --slurm --submit "${collect[@]}" > submit.log
job="$(submitted_job submit.log)"
wait_for_job "$job"
"$sim" sweep "$sweep_file" --gather slurm > gather.log || fail "gather: $(cat gather.log)"
grep -q "8 cases, 8 passed, 0 failed" gather.log || fail "$(cat gather.log)"

# Resumed on Slurm, only the cases without a valid result are submitted:
# two lost, one unreadable. The others' results stay as they were.
rm slurm/cases/landing-003/result.json slurm/cases/landing-007/result.json
: > slurm/cases/landing-005/result.json
sha256sum slurm/cases/landing-00[124568]/result.json | grep -v landing-005 > kept.sha
"$sim" sweep "$sweep_file" --out slurm --slurm --resume "${collect[@]}" > resume-script.log
grep -q "5 cases done already, 3 to run" resume-script.log || fail "$(cat resume-script.log)"
grep -q "(3 array tasks, the cases 3,5,7)" resume-script.log || fail "$(cat resume-script.log)"
grep -qx "#SBATCH --array=3,5,7" slurm/sweep.sbatch || fail "array: $(grep array slurm/sweep.sbatch)"
sbatch --test-only slurm/sweep.sbatch 2>&1 | grep -q "to start at" || fail "sbatch --test-only refused the resumed script"
"$sim" sweep "$sweep_file" --out slurm --slurm --submit --resume "${collect[@]}" > resume.log
job="$(submitted_job resume.log)"
wait_for_job "$job"
# The resumed job's tasks, by their logs (%A_%a.out): 3, 5 and 7 alone.
tasks="$(cd slurm/slurm && ls "${job}"_*.out | sed "s/^${job}_\([0-9]*\)\.out$/\1/" | sort -n | tr '\n' ' ')"
[ "$tasks" = "3 5 7 " ] || fail "the resumed job ran the tasks $tasks"
sha256sum -c --quiet kept.sha || fail "a finished case ran again"
"$sim" sweep "$sweep_file" --out slurm --slurm --resume "${collect[@]}" > nothing.log
grep -q "nothing to submit" nothing.log || fail "$(cat nothing.log)"
"$sim" sweep "$sweep_file" --gather slurm > gather.log || fail "gather: $(cat gather.log)"
grep -q "8 cases, 8 passed, 0 failed" gather.log || fail "$(cat gather.log)"

"$sim" sweep "$sweep_file" --out local -j 4 "${collect[@]}" > /dev/null
"$python" "$here/checks.py" same local/results.csv slurm/results.csv
"$python" "$here/checks.py" sweep-junit slurm/junit.xml \
  landing-001,landing-002,landing-003,landing-004,landing-005,landing-006,landing-007,landing-008
echo "slurm sweep passed"
