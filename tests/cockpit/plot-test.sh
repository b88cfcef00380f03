#!/usr/bin/env bash
# korvan-sim plot on the trace of a short run: a PNG of the asked size, and a
# clear message when gnuplot is missing.
#   plot-test.sh KORVAN_SIM MODULES_DIR
set -euo pipefail
sim=$1
modules=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-plot.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

printf 'key G\nthrust KV1 hover 1\nthrust KV1 main 1\nrun 1\nkey ctrl+F12\nrun 1\n' >flight.ksim
"$sim" run --script flight.ksim --trace trace.csv --quiet --modules "$modules" >/dev/null

"$sim" plot trace.csv -o run.png --width 900 --height 600
# PNG signature, then the IHDR chunk: width and height, 4 bytes each.
head=($(od -An -tu1 -N24 run.png))
[ "${head[1]} ${head[2]} ${head[3]}" = "80 78 71" ] || fail "run.png is not a PNG"
width=$(( (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19] ))
height=$(( (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23] ))
[ "$width" -eq 900 ] && [ "$height" -eq 600 ] || fail "run.png is ${width}x$height, not 900x600"

"$sim" plot trace.csv -o run.svg --columns height,gear,anim:1
grep -q "<svg" run.svg || fail "run.svg is not an SVG"
grep -q "Gear" run.svg || fail "run.svg has no Gear panel"

# Without gnuplot on the path: exit 2 and the package to install.
set +e
message=$(PATH=/nonexistent "$sim" plot trace.csv -o none.png 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || fail "exit status $status without gnuplot, not 2"
grep -q "gnuplot-nox" <<<"$message" || fail "the message does not name gnuplot-nox: $message"
[ ! -e none.png ] || fail "a picture was written without gnuplot"
echo ok
