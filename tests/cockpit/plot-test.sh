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

# A hop on the Moon: the height is drawn above the surface (altitude_m), not
# as the global y (about 20,448 m there), and its range in the picture's data
# is the trace's own.
cat >moon.scn <<'SCN'
BEGIN_SHIPS
KV1:KORVAN3
  STATUS Landed Moon
  POS 23.4733 0.6741
  HEADING 0
  PRPLEVEL 0:0.5
END
END_SHIPS
SCN
printf 'thrust KV1 hover 0.04\nrun 5\nthrust KV1 hover 0\nrun 3\n' >hop.ksim
"$sim" run moon.scn --script hop.ksim --trace hop.csv --quiet --modules "$modules" >/dev/null
"$sim" plot hop.csv -o hop.svg --columns height,vertical-speed --gnuplot hop.gp
# The trace's range of altitude_m, read by its header.
read -r tlow thigh < <(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "altitude_m") c = i; next }
  { v = $c + 0; if (NR == 2 || v < lo) lo = v; if (NR == 2 || v > hi) hi = v } END { print lo, hi }' hop.csv)
# The plotted range: the first data column of the inline block.
read -r plow phigh < <(awk '/^\$vessel0 << EOD/ { on = 1; next } /^EOD/ { on = 0 }
  on { v = $2 + 0; if (!n++ || v < lo) lo = v; if (n == 1 || v > hi) hi = v } END { print lo, hi }' hop.gp)
[ "$tlow" = "$plow" ] && [ "$thigh" = "$phigh" ] || fail "height plotted from $plow to $phigh, the trace has $tlow to $thigh"
awk -v hi="$phigh" 'BEGIN { exit !(hi > 10 && hi < 100) }' || fail "the hop's top is $phigh m, not tens of metres"
grep -q "time (s)" hop.svg || fail "hop.svg has no time axis in seconds"

# Without gnuplot on the path: exit 2 and the package to install.
set +e
message=$(PATH=/nonexistent "$sim" plot trace.csv -o none.png 2>&1)
status=$?
set -e
[ "$status" -eq 2 ] || fail "exit status $status without gnuplot, not 2"
grep -q "gnuplot-nox" <<<"$message" || fail "the message does not name gnuplot-nox: $message"
[ ! -e none.png ] || fail "a picture was written without gnuplot"

# Into a folder that is not there: refused before gnuplot starts, and not a
# byte of the picture on standard output.
for picture in missing/run.png missing/deeper/run.svg; do
  set +e
  "$sim" plot trace.csv -o "$picture" >out.txt 2>err.txt
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "exit status $status for $picture, not 2"
  [ ! -s out.txt ] || fail "plot -o $picture wrote $(wc -c <out.txt) bytes to standard output"
  grep -qF "the folder $(dirname "$picture") does not exist" err.txt || fail "the message for $picture: $(cat err.txt)"
done
[ ! -e missing ] || fail "a folder was made for the picture"
echo ok
