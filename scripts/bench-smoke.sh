#!/usr/bin/env bash
# Builds the benchmarks in the test build (build/) and runs each once,
# briefly: they must build and run; no figure is judged. scripts/bench.sh
# is the measurement. The build's settings are left as they were found: the
# benchmarks are switched on for this run only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
build="$root/build"
was="$(sed -n 's/^KORVAN_BENCH:BOOL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
trap 'cmake -S "$root" -B "$build" -DKORVAN_BENCH="${was:-OFF}" >/dev/null' EXIT
cmake -S "$root" -B "$build" -DKORVAN_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs" --target korvan-bench
"$build/bench/korvan-bench" --benchmark_min_time=0.001
"$build/bench/korvan-bench" --figures
if [ -f "$build/python/korvan3/__init__.py" ]; then
  cmake --build "$build" -j"$(nproc)" --target korvan3_core korvan-sim
  PYTHONPATH="$build/python" /usr/bin/python3 "$root/bench/python_figures.py" "$build/app/korvan-sim" --quick
fi
