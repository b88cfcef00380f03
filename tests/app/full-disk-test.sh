#!/usr/bin/env bash
# Saving on a full disk never destroys a file: on a small file system made
# full, every file korvan-sim writes over (--save, a script's save, --trace,
# --events) fails with a message saying the old file is left as it was, and
# the old file is byte for byte what it was, with nothing left beside it.
# With room again, the same runs replace the files.
#   full-disk-test.sh KORVAN_SIM MODULES_DIR
# Needs root and a mount namespace of its own (the small file system goes
# away with the test); skipped with a message (status 77) elsewhere.
set -euo pipefail
sim=$(realpath "$1")
modules=$(realpath "$2")

skip() {
  echo "SKIP: $* (the full-disk test needs root and a private mount of a size-limited tmpfs)"
  exit 77
}

if [ -z "${KORVAN_FULL_DISK_NS:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "not running as root"
  command -v unshare >/dev/null || skip "no unshare command"
  unshare -m --propagation private true 2>/dev/null || skip "cannot make a mount namespace"
  KORVAN_FULL_DISK_NS=1 exec unshare -m --propagation private bash "$0" "$@"
fi

keep=$(mktemp -d "${TMPDIR:-/tmp}/korvan-full-disk.XXXXXX")
disk="$keep/disk"
mkdir "$disk"
mount -t tmpfs -o size=512k tmpfs "$disk" 2>/dev/null || { rm -rf "$keep"; skip "cannot mount a tmpfs"; }
trap 'cd /; umount "$disk" 2>/dev/null; rm -rf "$keep"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scenario of 200 vessels in a few lines each: the saved form (with every
# vessel's state) is much larger, as a file grows when it is flown.
{
  echo "BEGIN_DESC"
  for i in $(seq 1 20); do echo "  Line $i of a description of a crowded sky over a flat world."; done
  echo "END_DESC"
  echo "GRAVITY 9.81"
  echo "BEGIN_SHIPS"
  for i in $(seq 1 200); do
    echo "S$i:Station"
    echo "  RPOS $i 100 0"
    echo "END"
  done
  echo "END_SHIPS"
} >"$keep/my.scn"
cp "$keep/my.scn" "$disk/my.scn"
printf 'old trace\n' >"$disk/trace.csv"
printf 'old events\n' >"$disk/events.jsonl"
printf 'step 1\nsave my.scn\n' >"$disk/save.ksim"
printf 'step 20\n' >"$disk/trace.ksim"
for i in $(seq 1 1500); do echo "spawn X$i Station 0 $i 0"; done >"$disk/events.ksim"
cp "$disk/trace.csv" "$disk/events.jsonl" "$keep/"
cd "$disk"

# Fills the disk, then frees `room` bytes: less than any of the new files
# (and less than the growth of the saved scenario, which an in-place write
# would need).
fill() {
  cat /dev/zero >filler 2>/dev/null || true
  truncate -s "-$1" filler
}

# run NAME ARGS...: runs korvan-sim; its status in $status, its errors in $message.
run() {
  set +e
  message=$("$sim" run --modules "$modules" --quiet "$@" 2>&1 >/dev/null)
  status=$?
  set -e
}

# expect_kept FILE WHAT: the run failed with exit 2, saying so, and FILE is intact.
expect_kept() {
  [ "$status" -eq 2 ] || fail "$2: exit status $status on a full disk, not 2 ($message)"
  grep -q "No space left on device" <<<"$message" || fail "$2: the message gives no reason: $message"
  grep -q "the old file is left as it was" <<<"$message" || fail "$2: the message does not say the old file stays: $message"
  cmp -s "$1" "$keep/$1" || fail "$2: $1 changed on a full disk"
  leftovers=$(ls -A | grep -v -x -e filler -e my.scn -e trace.csv -e events.jsonl -e '.*\.ksim' || true)
  [ -z "$leftovers" ] || fail "$2: files left beside: $leftovers"
}

fill 4k
run my.scn --save my.scn --script trace.ksim
expect_kept my.scn "--save"
grep -q "cannot save the scenario to my.scn" <<<"$message" || fail "--save: the message names no file: $message"

run my.scn --script save.ksim
expect_kept my.scn "save"
grep -q "save.ksim:2: save" <<<"$message" || fail "save: the message names no script line: $message"

run my.scn --script trace.ksim --trace trace.csv
expect_kept trace.csv "--trace"
grep -q "cannot write the trace file" <<<"$message" || fail "--trace: the message names no trace file: $message"

run --script events.ksim --events events.jsonl
expect_kept events.jsonl "--events"
grep -q "cannot write the events file" <<<"$message" || fail "--events: the message names no events file: $message"

# With room again the same runs replace the files.
rm filler
run my.scn --save my.scn --script trace.ksim --trace trace.csv --events events.jsonl
[ "$status" -eq 0 ] || fail "with room: exit status $status ($message)"
grep -q "^S200:Station" my.scn || fail "with room: my.scn was not saved in full"
grep -q "^time,frame,vessel" trace.csv || fail "with room: no trace written"
[ "$(wc -l <trace.csv)" -eq $((1 + 21 * 200)) ] || fail "with room: the trace has $(wc -l <trace.csv) lines"
grep -q '"kind":"created"' events.jsonl || fail "with room: no events written"
echo ok
