#!/usr/bin/env bash
# Builds korvan-sim and the KORVAN3 module, then runs the default scenario
# and tells what to try next; with arguments, runs korvan-sim with them
# (`scripts/run.sh fly`, `scripts/run.sh run --help` ...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# korvan-sim depends on the module: building it alone builds both, and shows
# the build's output once.
cmake --build "$root/build" -j"$jobs" --target korvan-sim
sim="$root/build/app/korvan-sim"
if [ $# -gt 0 ]; then exec "$sim" "$@"; fi

status=0
"$sim" run || status=$?
cat <<'NEXT'

Try next:
  scripts/run.sh fly        fly KV1 yourself in a terminal cockpit (? lists the keys, Ctrl+C quits)
  scripts/run.sh run --script examples/gear-and-seats.ksim
                            a script: keys, steps and expect lines that check the craft
  scripts/run.sh run examples/leo-station.scn --script examples/leo-station.ksim
                            a crew transfer to a docked station in low Earth orbit
  examples/                 more scenarios and scripts to read and run, each ending in expect lines
  scripts/run.sh run --help the script commands, the options and the output formats
NEXT
exit "$status"
