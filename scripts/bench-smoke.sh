#!/usr/bin/env bash
# Builds the benchmarks in the test build (build/) and runs each once,
# briefly: they must build and run; no figure is judged. scripts/bench.sh
# is the measurement.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
cmake -S "$root" -B "$build" -DKORVAN_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvan-bench
"$build/bench/korvan-bench" --benchmark_min_time=0.001
"$build/bench/korvan-bench" --figures
