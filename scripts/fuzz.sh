#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each for SECONDS
# (default 60). Prints executions, coverage and findings per harness; exits
# non-zero when any harness found something (its inputs are kept in
# build-fuzz/findings/HARNESS/).
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
#   KORVAN_FUZZ_RUNS=N scripts/fuzz.sh     a fixed number of inputs per harness
#   KORVAN_FUZZ_FORK=J scripts/fuzz.sh     J worker processes per harness, which go on
#                                          past a finding (each is kept) until the budget ends
# Warnings fail the build, as in scripts/test.sh (KORVAN_WERROR=OFF lets them
# through).
# The corpus each harness grows stays in build-fuzz/corpus/HARNESS/ and is
# used again by the next run; the seeds in fuzz/corpus/ are only read.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
seconds="${1:-60}"
shift || true
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac

"$root/scripts/setup.sh"
# clang and its libFuzzer runtime, from Debian's packages.
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg -s libclang-rt-dev >/dev/null 2>&1; then
  echo "fuzz.sh: installing clang and libclang-rt-dev"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_FUZZ=ON \
  -DKORVAN_TESTS=OFF -DKORVAN_WERROR="${KORVAN_WERROR:-ON}" >/dev/null
cmake --build "$build" --target korvan_fuzzers -j"$jobs"

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$root"/fuzz/corpus/*/; do harnesses+=("$(basename "$f")"); done
fi

# KORVAN_FUZZ_RUNS=N runs each harness for N inputs from a fixed seed
# instead of SECONDS, so that a run (CI's) gives the same result every time.
if [ -n "${KORVAN_FUZZ_RUNS:-}" ]; then
  case "$KORVAN_FUZZ_RUNS" in *[!0-9]*) echo "fuzz.sh: KORVAN_FUZZ_RUNS must be a whole number" >&2; exit 2 ;; esac
  budget=(-runs="$KORVAN_FUZZ_RUNS" -seed=1)
else
  budget=(-max_total_time="$seconds")
fi
if [ -n "${KORVAN_FUZZ_FORK:-}" ]; then
  case "$KORVAN_FUZZ_FORK" in ''|*[!0-9]*) echo "fuzz.sh: KORVAN_FUZZ_FORK must be a whole number" >&2; exit 2 ;; esac
  budget+=(-fork="$KORVAN_FUZZ_FORK" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
printf '%-20s %12s %8s %9s\n' harness executions coverage findings
for h in "${harnesses[@]}"; do
  exe="$build/fuzz/fuzz_$h"
  if [ ! -x "$exe" ]; then echo "fuzz.sh: no harness $h" >&2; exit 2; fi
  corpus="$build/corpus/$h" findings="$build/findings/$h" log="$build/logs/$h.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # Each harness runs in its own working folder (it lays out a simulator
  # folder of its own under /tmp and enters it).
  touch "$log.start"
  set +e
  # Whole scenario files are as large as users' files (many vessels, long
  # descriptions); every other input is small.
  max_len=4096
  if [ "$h" = scenario_file ]; then max_len=32768; fi
  "$exe" "${budget[@]}" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$h" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  # Forked workers report their sum on the parent's "#N" lines.
  if [ -z "$execs" ]; then execs=$(sed -n 's/^#\([0-9][0-9]*\):\{0,1\} .*/\1/p' "$log" | tail -n1); fi
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -newer "$log.start" 2>/dev/null | wc -l)
  if [ "$rc" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi
  printf '%-20s %12s %8s %9s\n' "$h" "${execs:-0}" "${cov:-0}" "$found"
  if [ "$found" -ne 0 ]; then
    status=1
    echo "---- $h: see $log and $findings/" >&2
    grep -m1 -A12 -E 'ERROR: |FINDING:|runtime error' "$log" >&2 || tail -n 20 "$log" >&2
  fi
done
exit $status
