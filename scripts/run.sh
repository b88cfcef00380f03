#!/usr/bin/env bash
# Builds korvan-sim and the KORVAN3 module, then runs the default scenario
# (or whatever arguments are given after `run`).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target korvan-sim KORVAN3
if [ $# -eq 0 ]; then set -- run; fi
exec "$root/build/app/korvan-sim" "$@"
