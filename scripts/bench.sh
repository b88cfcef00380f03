#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/), runs the Google Benchmark
# cases, then measures the figures of docs/performance.md and prints them
# last, one "name: value" line each. Instruction counts come from callgrind
# when valgrind is installed; without it the wall-clock figures stand in.
#   scripts/bench.sh            everything
#   scripts/bench.sh --figures  the figures only (no Google Benchmark table)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
"$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target korvan-bench korvan-sim KORVAN3 >/dev/null
bench="$build/bench/korvan-bench"

if [ "${1:-}" != "--figures" ]; then
  "$bench" --benchmark_min_time=0.2
fi

frames=130  # ten arrival-scan periods
figures=()
while IFS= read -r line; do figures+=("$line"); done < <("$bench" --figures)

if command -v valgrind >/dev/null; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # Instructions counted inside the given function (callgrind's name pattern),
  # one file per call with --dump-after; prints the count of each call.
  count() {
    local pattern="$1" dump="$2"; shift 2
    rm -f "$work"/out*
    local extra=()
    [ "$dump" = each ] && extra=(--dump-after="$pattern")
    valgrind --tool=callgrind --callgrind-out-file="$work/out.%p" --collect-atstart=no \
      --toggle-collect="$pattern" "${extra[@]}" "$bench" --probe "$@" >/dev/null 2>"$work/log" ||
      { cat "$work/log" >&2; exit 1; }
    for f in "$work"/out*; do
      awk '!found && /^(summary|totals):/ {print $2; found = 1}' "$f"
    done | awk '$1 > 0'
  }
  total() { count "$@" | awk '{s += $1} END {printf "%.0f\n", s}'; }
  region=korvan_bench_region
  # Instructions inside one function (its calls included) during the
  # measured frames.
  inside() {
    local function="$1"; shift
    total "$region" once "$@" >/dev/null
    callgrind_annotate --inclusive=yes --threshold=100 "$work"/out* |
      awk -v f="$function" '!found && index($0, f) {gsub(",", "", $1); print $1; found = 1}'
  }

  ir_frame() { total "$region" once frames "$1" "$frames"; }
  f10=$(ir_frame 10)
  each1000="$(count "$region" each frames 1000 "$frames")"
  f1000=$(printf '%s\n' "$each1000" | awk '{s += $1} END {printf "%.0f\n", s}')
  per10=$(awk -v t="$f10" -v n="$frames" 'BEGIN {print t / n / 10}')
  per1000=$(awk -v t="$f1000" -v n="$frames" 'BEGIN {print t / n / 1000}')
  p99=$(printf '%s\n' "$each1000" | sort -n | awk '{v[NR] = $1} END {
      r = int((NR * 99 + 99) / 100); m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.3g\n", v[r] / m }')
  figures+=("frame_ir_per_vessel_10: $(printf '%.0f' "$per10")")
  figures+=("frame_ir_per_vessel_1000: $(printf '%.0f' "$per1000")")
  figures+=("frame_per_vessel_1000_over_10: $(awk -v a="$per1000" -v b="$per10" 'BEGIN {printf "%.3g", a / b}')")
  figures+=("frame_p99_over_median_1000: $p99")

  # Instructions per call of one function (its calls included), over calls
  # counted inside the measured frames. Callgrind counts calls while it
  # collects nothing too (the settling frames before the measured ones): so
  # each frame is dumped on its own, and the first, which carries those
  # calls, is run in addition and left out.
  per_call() {
    local function="$1" what="$2" measured="$3"; shift 3
    count "$region" each "$what" $((measured + 1)) "$@" >/dev/null
    for f in "$work"/out.*.*; do
      case "$f" in *.1) continue ;; esac
      awk -v f="$function" '
        FNR == 1 { delete name; want = 0; take = 0 }
        /^c?fn=\(/ {
          id = $0; sub(/^c?fn=\(/, "", id); rest = id; sub(/\).*/, "", id)
          if (sub(/^[0-9]+\) /, "", rest)) name[id] = rest
          if (/^cfn=/) want = index(name[id], f) > 0
          next
        }
        want && /^calls=/ { split($1, c, "="); calls += c[2]; take = 1; next }
        take { ir += $2; take = 0; want = 0 }
        END { printf "%d %.0f\n", calls, ir }' "$f"
    done | awk -v f="$function" '{ c += $1; i += $2 } END {
      if (c == 0) { print "bench: no call of " f " in the measured frames" > "/dev/stderr"; exit 1 }
      printf "%.0f\n", i / c }'
  }
  poststep=$(per_call 'KORVAN3::clbkPostStep(' lone "$frames")
  figures+=("poststep_ir_lone_craft: $poststep")

  # The scan with 1,000 neighbours less that with none, per visit.
  scans=$((frames / 13))
  scan0=$(inside 'crew::AirlockPort::ScanForArrivals(' scan plain 0 "$frames")
  for kind in plain crew; do
    scanK=$(inside 'crew::AirlockPort::ScanForArrivals(' scan "$kind" 1000 "$frames")
    figures+=("scan_visit_ir_$kind: $(awk -v a="$scanK" -v b="$scan0" -v s="$scans" 'BEGIN {printf "%.0f", (a - b) / s / 1000}')")
  done

  load100=$(total "$region" once load 100)
  load1000=$(total "$region" once load 1000)
  figures+=("load_ir_100: $load100" "load_ir_1000: $load1000")
  figures+=("load_1000_over_100: $(awk -v a="$load1000" -v b="$load100" 'BEGIN {printf "%.3g", a / b}')")
  save100=$(total "$region" once save 100)
  save1000=$(total "$region" once save 1000)
  figures+=("save_ir_100: $save100" "save_ir_1000: $save1000")
  figures+=("save_ir_orbit_100: $(total "$region" once save-orbit 100)")

  # 1,000 vessels in low Earth orbit: every force against the pull of the
  # Earth alone, for the world's step (the motion) and for whole frames.
  world_all=$(inside 'sim::World::StepMotion(' orbit 1000 "$frames")
  world_two=$(inside 'sim::World::StepMotion(' orbit 1000 "$frames" twobody)
  orbit_all=$(total "$region" once orbit 1000 "$frames")
  orbit_two=$(total "$region" once orbit 1000 "$frames" twobody)
  figures+=("world_frame_ir_per_vessel_1000: $(awk -v t="$world_all" -v n="$frames" 'BEGIN {printf "%.0f", t / n / 1000}')")
  figures+=("world_over_twobody_1000: $(awk -v a="$world_all" -v b="$world_two" 'BEGIN {printf "%.3g", a / b}')")
  figures+=("frame_orbit_over_twobody_1000: $(awk -v a="$orbit_all" -v b="$orbit_two" 'BEGIN {printf "%.3g", a / b}')")

  plain100=$(ir_frame 100)
  traced100=$(total "$region" once trace 100 "$frames")
  figures+=("trace_over_plain_100: $(awk -v a="$traced100" -v b="$plain100" 'BEGIN {printf "%.3g", a / b}')")

  # A lone craft in the flat world: a whole frame.
  lonef=$(total "$region" once lone "$frames")
  figures+=("frame_ir_lone_craft_flat: $(awk -v t="$lonef" -v n="$frames" 'BEGIN {printf "%.0f", t / n}')")
  # 1,000 plain vessels in low Earth orbit, whole frames, over the floor
  # loop of the same physics (bench/Floor.cpp) for as many vessel-steps.
  plainorbit=$(total "$region" once orbit-plain 1000 "$frames")
  floor=$(total "$region" once floor 1000 "$frames")
  figures+=("frame_orbit_over_floor_1000: $(awk -v a="$plainorbit" -v b="$floor" 'BEGIN {printf "%.3g", a / b}')")
  # 1,000 vessels of the mix in orbit at x100,000 and 50 frames a second
  # (2,000 s frames): the share of one core that keeps up, at the
  # instructions a second of a 3 GHz core retiring one a cycle.
  warpFrames=2
  warp=$(total "$region" once warp 1000 "$warpFrames")
  figures+=("warp_100000_cpu_share_1000: $(awk -v t="$warp" -v n="$warpFrames" 'BEGIN {printf "%.3g", t / n * 50 / 3e9}')")
else
  echo "bench: valgrind is not installed; the instruction counts are missing and wall-clock ratios stand in" >&2
  for line in "${figures[@]}"; do
    case "$line" in wall_*) figures+=("${line#wall_}") ;; esac
  done
fi

# The live server's figures: serve streaming 100 vessels against fly, and
# the viewer page drawing them in headless Chromium (bench/serve_bench.py).
if command -v tmux >/dev/null && command -v chromium >/dev/null; then
  cmake --build "$build" -j"$(nproc)" --target korvan-sim KORVAN3 >/dev/null
  python=python3
  [ -x /usr/bin/python3 ] && python=/usr/bin/python3  # Debian's Selenium is the system Python's
  while IFS= read -r line; do figures+=("$line"); done < <(
    "$python" "$root/bench/serve_bench.py" "$build/app/korvan-sim" "$build/modules" "$build/serve-bench")
else
  echo "bench: tmux or chromium is missing; the live server's figures are left out" >&2
fi
# Sweeps: 4·N cases of the built-in 10 s scenario on N = min(4, cores)
# workers. Wall-clock times: a sweep's cost is processes and files, which
# instruction counts do not see. The four ways of running the same cases
# take turns for seven rounds and each keeps its best round, so that a
# machine shared with other work disturbs them alike and the figures come
# from the least disturbed moments. The clock is bash's own (EPOCHREALTIME):
# no process started to read it is counted.
sweep_work="$(mktemp -d)"
sim="$build/app/korvan-sim"
workers=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cases=$((4 * workers))
sweep_rounds=7
{
  echo "case,scenario,script,seed"
  for i in $(seq "$cases"); do echo "c$i,,,$i"; done
} > "$sweep_work/bench.csv"
seq "$cases" > "$sweep_work/seeds"
# The plain runs are the program the sweep runs for each case.
runner="$build/app/korvan-sim-run"
sweep_plain() { for ((i = 1; i <= cases; i++)); do "$runner" run --seed "$i" --quiet; done; }
# The same runs N at a time by xargs: what the machine allows, for reference.
sweep_xargs() { xargs -P "$workers" -I{} "$runner" run --seed {} --quiet < "$sweep_work/seeds"; }
sweep_serial() { "$sim" sweep "$sweep_work/bench.csv" --out "$sweep_work/out" -j 1; }
sweep_parallel() { "$sim" sweep "$sweep_work/bench.csv" --out "$sweep_work/out" -j "$workers"; }
declare -A sweep_best_us=()
for ((round = 0; round < sweep_rounds; round++)); do
  for way in plain xargs serial parallel; do
    rm -rf "$sweep_work/out"
    start_us=${EPOCHREALTIME/[.,]/}
    "sweep_$way" > /dev/null
    took_us=$((${EPOCHREALTIME/[.,]/} - start_us))
    if [ -z "${sweep_best_us[$way]:-}" ] || [ "$took_us" -lt "${sweep_best_us[$way]}" ]; then
      sweep_best_us[$way]=$took_us
    fi
  done
done
rm -rf "$sweep_work"
plain=${sweep_best_us[plain]} xargs_parallel=${sweep_best_us[xargs]}
serial=${sweep_best_us[serial]} parallel=${sweep_best_us[parallel]}
figures+=("sweep_efficiency_4: $(awk -v s="$serial" -v p="$parallel" -v n="$workers" 'BEGIN {printf "%.3g", s / (p * n)}')")
figures+=("sweep_overhead_per_case_ms: $(awk -v s="$serial" -v r="$plain" -v c="$cases" 'BEGIN {printf "%.3g", (s - r) / c / 1e3}')")
figures+=("sweep_case_run_ms: $(awk -v r="$plain" -v c="$cases" 'BEGIN {printf "%.3g", r / c / 1e3}')")
figures+=("xargs_efficiency_4: $(awk -v s="$plain" -v p="$xargs_parallel" -v n="$workers" 'BEGIN {printf "%.3g", s / (p * n)}')")
figures+=("sweep_over_xargs_4: $(awk -v p="$parallel" -v x="$xargs_parallel" 'BEGIN {printf "%.3g", p / x}')")

# The Python module's figures (bench/python_figures.py): wall-clock ratios,
# the best of several repetitions each, in the same Release tree.
if [ -f "$build/python/korvan3/__init__.py" ]; then
  cmake --build "$build" -j"$(nproc)" --target korvan3_core korvan-sim >/dev/null
  while IFS= read -r line; do figures+=("$line"); done < <(
    PYTHONPATH="$build/python" /usr/bin/python3 "$root/bench/python_figures.py" "$build/app/korvan-sim")
fi

echo
echo "figures:"
printf '%s\n' "${figures[@]}"
