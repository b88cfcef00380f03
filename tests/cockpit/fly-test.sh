#!/usr/bin/env bash
# The cockpit as a person uses it: korvan-sim fly in a real terminal (tmux),
# keys typed with send-keys, the screen read with capture-pane.
#   fly-test.sh KORVAN_SIM MODULES_DIR CASE
# Each case runs in its own temporary folder on its own tmux server.
set -euo pipefail
sim=$1
modules=$2
case=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-fly-$case.XXXXXX")
sock="korvan-fly-$case-$$"
# The terminal speaks UTF-8 (tmux -u) whatever the caller's locale is.
tmx() { LC_ALL=C.UTF-8 tmux -u -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case): $*" >&2
  echo "--- screen ---" >&2
  tmx capture-pane -p -t fly >&2 2>/dev/null || true
  exit 1
}

# Starts korvan-sim with the given arguments in a terminal of $cols x $rows
# (120x45 unless a case sets them) in the locale $locale (UTF-8 unless a case
# sets another); the shell line then prints its exit status and waits, so the
# screen can still be read.
cols=120
rows=45
locale=C.UTF-8
start() {
  local args
  printf -v args '%q ' "$@"
  tmx new-session -d -s fly -x "$cols" -y "$rows" \
    "cd $(printf %q "$work") && TERM=xterm-256color LC_ALL=$locale $(printf %q "$sim") $args --modules $(printf %q "$modules"); echo EXITED:\$?; sleep 60"
  # No status line: the program has the whole terminal.
  tmx set-option -t fly status off >/dev/null
}

screen() { tmx capture-pane -p -t fly; }

# Waits until the screen shows TEXT (a fixed string), at most 20 s.
wait_for() {
  local deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

# Waits until the screen has a line matching the extended regular expression.
wait_match() {
  local deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    if screen | grep -qE -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "no line of the screen matched: $1"
}

# Waits until the screen no longer shows TEXT, at most 20 s.
wait_until_gone() {
  local deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    if ! screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen still shows: $1"
}

keys() { tmx send-keys -t fly "$@"; }

# Types an answer into the open input box.
answer() {
  keys -l "$1"
  keys Enter
}

case "$case" in
gear)
  start fly
  wait_for "HUD   | Welcome aboard ! E=EVA"
  wait_match "^Gear +\[#{20}\]  1\.00  at rest at 1"
  keys g
  wait_for "key g: result 1"
  # The gear swings up: its gauge leaves 1.00 and keeps its new state.
  wait_match "^Gear +\[#*-+\]  0\.[0-9]+  moving to 0"
  wait_for "HUD   | Welcome aboard ! E=EVA"
  # Ann goes outside, and the flight is paused before she can come back in:
  # the frame count stands still.
  keys e
  wait_for "HUD   | EVA OK - Ann left the ship"
  keys Space
  wait_for "PAUSED"
  frame=$(screen | grep -oE "frame [0-9]+" | head -1)
  sleep 0.3
  [ "$(screen | grep -oE "frame [0-9]+" | head -1)" = "$frame" ] || fail "frames ran while paused"
  wait_match "^ > UMmu_Capt-Ann +UMmu +[0-9.]+ m +[0-9.]+ m/s  crew$"
  wait_match "^   UMmu_Capt-Ann: distance [0-9.]+ m, closing at -?[0-9.]+ m/s, bearing [0-9.]+°$"
  # Tab moves the focus to her and back.
  keys Tab
  wait_for "focus UMmu_Capt-Ann (UMmu)"
  keys Tab
  wait_for "focus KV1 (KORVAN3)"
  # Time runs again, ten times faster.
  keys '>' Space
  wait_for "x10  running"
  # Keypad 8 fires the pitch-down thrusters for a pulse, then cuts them.
  keys KP8
  wait_for 'thrust "KV1" pitchdown 0'
  keys C-c
  wait_for "EXITED:0"
  ;;
kill-rotation)
  # A craft turning about all three axes is stilled by its attitude
  # thrusters; fired the wrong way they would spin it ever faster.
  printf '%s\n' "GRAVITY 0" "BEGIN_SHIPS" "KV1:KORVAN3" "  STATUS Flying" "  RPOS 0 1000 0" "  RVEL 0 0 0" \
    "  AROT 0 0 0" "  VROT 0.2 0.1 -0.15" "END" "END_SHIPS" >"$work/spin.scn"
  start fly spin.scn
  wait_for "focus KV1 (KORVAN3)"
  keys KP5
  wait_for "kill-rotation: KV1 no longer turns"
  keys C-c
  wait_for "EXITED:0"
  ;;
crew-record)
  start fly --record flight.ksim --save flown.scn
  wait_for "Crew: 3 aboard, 2 seats free, airlock door open"
  # A box closed with Esc leaves the crew as it was.
  keys m
  wait_for "| Enter new crew's name (or escape)"
  keys -l "Zed"
  keys Escape
  wait_for "input box closed"
  # The add-crew dialog, answer by answer.
  keys m
  wait_for "| Enter new crew's name (or escape)"
  answer "Dana Ray"
  wait_for "| Enter crew's age"
  answer "33"
  wait_for "| Enter function (Capt,Sec,Vip,Sci,Doc,Tech,Crew,Pax)"
  answer "Pilot"
  wait_for 'HUD   | Crew "Dana Ray" aged 33 added to vessel'
  wait_match "^   3  Pilo +Dana Ray +age  33"
  wait_for "Crew: 4 aboard, 1 seat free"
  keys 1
  wait_match "^ > 1  Sci +Ben"
  # Main engine up two steps, the gear up, then engines cut.
  keys + +
  wait_for "Thrust set: main  20%"
  keys g
  wait_for "key g: result 1"
  keys BSpace
  wait_for "Thrust set: main   0%"
  # An attitude pulse and a fine step replay too.
  keys KP4
  wait_for 'thrust "KV1" yawleft 0'
  keys M-+
  wait_for "Thrust set: main   1%"
  keys C-c
  wait_for "EXITED:0"
  wait_for "korvan-sim fly: wrote the scenario flown.scn, the recording flight.ksim"
  grep -q '^input "Dana Ray"$' "$work/flight.ksim" || fail "the recording has no answer line"
  grep -q '^key G$' "$work/flight.ksim" || fail "the recording has no key line"
  (cd "$work" && "$sim" run --script flight.ksim --save replayed.scn --quiet --modules "$modules" >/dev/null) ||
    fail "the recording does not replay"
  diff -u "$work/flown.scn" "$work/replayed.scn" >&2 || fail "the replay ends in another state than the flight"
  ;;
help-esc)
  start fly
  wait_for "Crew: 3 aboard, 2 seats free"
  # While the help is open, keys stay with it: Esc closes it and ejects no one.
  keys '?'
  wait_for "Esc or ? closes this help"
  keys g Escape
  wait_for "the help is open: Esc or ? closes it"
  wait_until_gone "Esc or ? closes this help"
  sleep 0.3
  ! screen | grep -qE "key (g|Esc): result|EJECTED" || fail "a key reached the vessel while the help was open"
  wait_for "Crew: 3 aboard, 2 seats free"
  keys '?'
  wait_for "Esc or ? closes this help"
  keys '?'
  wait_until_gone "Esc or ? closes this help"
  # Closed, the keys reach the vessel again.
  keys g
  wait_for "key g: result 1"
  keys C-c
  wait_for "EXITED:0"
  ;;
small)
  # At 80x24 every pane is laid out again: nothing runs off the right edge,
  # the HUD line folds whole, the key line stays last, the help fits.
  cols=80
  rows=24
  start fly
  wait_for "S=info M=add"
  wait_match "^        crew$"
  wait_for "Crew: 3 aboard"
  wait_for "Nearby: 0 vessels"
  wait_for "Events:"
  wait_for "Flat world: altitude 1.23 m"
  # The crew list cut to fit says how many it leaves out.
  crew_rows=$(screen | grep -cE "^ [ >] [0-9]  [A-Za-z]+ " || true)
  if [ "$crew_rows" -lt 3 ]; then
    wait_match "^   (\+[0-9]+ more above, )?\+$((3 - crew_rows)) more$|^   \+$((3 - crew_rows)) more above$"
  fi
  [ "$(screen | wc -l)" -le 24 ] || fail "more than 24 rows"
  screen | tail -1 | grep -q "? help" || fail "the key line is not last"
  screen | head -1 | grep -q "^korvan-sim fly" || fail "the title is not first"
  keys '?'
  wait_for "Esc or ? closes this help"
  for text in "KORVAN3 (the focus vessel):" "Ctrl+F12" "FFDS drive on / off" "Cockpit:" "kill rotation"; do
    screen | grep -qF -- "$text" || fail "the help at 80x24 does not show: $text"
  done
  keys Escape
  wait_until_gone "Esc or ? closes this help"
  keys C-c
  wait_for "EXITED:0"
  ;;
pacing)
  # The simulator's pacing: at x10,000 a frame's step is the wall time of a
  # frame (about 20 ms) times 10,000, the module sees it (its HUD and
  # gauges go on), and the flight reaches about x10,000 (it cannot run
  # 500,000 frames a second); the recording holds the steps taken and
  # replays to the same state.
  start fly --record flight.ksim --save flown.scn
  wait_for "Crew: 3 aboard"
  keys '>' '>' '>' '>'
  wait_for "x10000  running"
  wait_match "dt (1[0-9]{2}|[2-9][0-9]{2}|1000) s"
  sleep 2
  t=$(screen | grep -oE "t=[0-9.]+ s" | head -1 | tr -dc '0-9.')
  awk -v t="$t" 'BEGIN { exit !(t > 8000) }' || fail "only t=$t s after two seconds at x10,000"
  keys C-c
  wait_for "EXITED:0"
  grep -qE '^dt (1[0-9]{2}|[2-9][0-9]{2}|1000)$' "$work/flight.ksim" || fail "the recording holds no step of x10,000"
  (cd "$work" && "$sim" run --script flight.ksim --save replayed.scn --quiet --modules "$modules" >/dev/null) ||
    fail "the recording does not replay"
  diff -u "$work/flown.scn" "$work/replayed.scn" >&2 || fail "the replay ends in another state than the flight"
  ;;
pacing-fixed)
  # The run's step kept: every frame at 0.02 s, more of them at x100.
  start fly --pacing fixed --record flight.ksim --save flown.scn
  wait_for "Crew: 3 aboard"
  keys '>' '>'
  wait_for "x100  running"
  sleep 1
  keys C-c
  wait_for "EXITED:0"
  [ "$(grep -c '^dt ' "$work/flight.ksim")" -eq 1 ] || fail "the step changed in fixed pacing"
  grep -q '^dt 0.02$' "$work/flight.ksim" || fail "the recording does not start with the run's step"
  (cd "$work" && "$sim" run --script flight.ksim --save replayed.scn --quiet --modules "$modules" >/dev/null) ||
    fail "the recording does not replay"
  diff -u "$work/flown.scn" "$work/replayed.scn" >&2 || fail "the replay ends in another state than the flight"
  ;;
readouts)
  # In a 407 km orbit, sinking at 30 m/s and turning: the attitude line
  # stays whole as its values change, the speeds say which is which, and no
  # touchdown line shows while the ground is an hour and more away.
  printf '%s\n' "BEGIN_ENVIRONMENT" "  System Sol" "  Date MJD 60310.5" "END_ENVIRONMENT" "BEGIN_SHIPS" \
    "KV1:KORVAN3" "  STATUS Orbiting Earth" "  RPOS 0 0 6785000" "  RVEL -7660 0 -30" "  AROT 0 0 0" \
    "  VROT 0.3 0.2 0.1" "END" "END_SHIPS" >"$work/orbit.scn"
  start fly orbit.scn
  attitude='^Attitude: pitch -?[0-9]+\.[0-9]° +bank -?[0-9]+\.[0-9]° +heading [0-9]+\.[0-9]° +lat [0-9]+\.[0-9]{4}° [NS] lon [0-9]+\.[0-9]{4}° [EW]$'
  wait_match "$attitude"
  first=$(screen | grep -E "^Attitude:")
  keys '>'
  sleep 1
  wait_match "$attitude"
  second=$(screen | grep -E "^Attitude:")
  [ "$first" != "$second" ] || fail "the attitude line did not change: $first"
  wait_match "^Near Earth: altitude [0-9.]+ km +speed [0-9.]+ m/s in space +\(vertical -?[0-9.]+, horizontal [0-9.]+\)"
  # The orbit instruments: the apsides ahead, the Moon as the target.
  wait_match "^Next: apoapsis in [0-9]+ (h|min) [0-9]{2} (min|s) +periapsis in [0-9]+ (h|min) [0-9]{2} (min|s)"
  wait_match "^Target Moon: distance [0-9]+ km +relative speed [0-9.]+ m/s \(closing -?[0-9.]+\) +phase angle [0-9.]+°"
  sleep 0.5
  ! screen | grep -qE "Touchdown|TOO FAST" || fail "a touchdown line shows in orbit"
  keys C-c
  wait_for "EXITED:0"
  ;;
ascii)
  # A terminal in a locale without the degree sign gets its plain form.
  locale=C
  start fly
  wait_match "^Attitude: pitch -?[0-9.]+deg +bank -?[0-9.]+deg +heading [0-9.]+deg$"
  ! screen | grep -q "°" || fail "a degree sign in a plain-ASCII terminal"
  keys C-c
  wait_for "EXITED:0"
  ;;
autopilot)
  # The autopilots engaged by key, shown while they fly, and a recording of
  # them that replays to the very same state: prograde in orbit, then level,
  # then off; on the Moon the hover hold lifts the craft 20 m and holds it.
  printf '%s\n' "BEGIN_ENVIRONMENT" "  System Sol" "  Date MJD 60310.5" "END_ENVIRONMENT" "BEGIN_SHIPS" \
    "KV1:KORVAN3" "  STATUS Orbiting Earth" "  RPOS 0 0 6778000" "  RVEL -7668.6 0 0" "  AROT 10 20 30" \
    "  VROT 0.01 0 0" "END" "END_SHIPS" >"$work/orbit.scn"
  start fly orbit.scn --record flight.ksim --save flown.scn
  wait_for "focus KV1 (KORVAN3)"
  keys '>'
  keys M-p
  wait_for "attitude autopilot: prograde"
  wait_match "AUTOPILOT   HOLD PROGRADE \(off by [0-9.]+°\)"
  wait_match "HOLD PROGRADE \(off by 0\.[0-9]°\)"
  keys M-l
  wait_for "HOLD LEVEL"
  sleep 1
  keys M-l
  wait_for "attitude autopilot off"
  ! screen | grep -q "AUTOPILOT" || fail "the autopilot line stays after it was turned off"
  keys C-c
  wait_for "EXITED:0"
  grep -q '^thrust "KV1" pitch' "$work/flight.ksim" || fail "the recording has no autopilot thrust lines"
  (cd "$work" && "$sim" run orbit.scn --script flight.ksim --save replayed.scn --quiet --modules "$modules" >/dev/null) ||
    fail "the recording does not replay"
  diff -u "$work/flown.scn" "$work/replayed.scn" >&2 || fail "the replay ends in another state than the flight"
  ;;
hover-hold)
  printf '%s\n' "BEGIN_ENVIRONMENT" "  System Sol" "  Date MJD 60310.5" "END_ENVIRONMENT" "BEGIN_SHIPS" \
    "KV1:KORVAN3" "  STATUS Landed Moon" "  POS 23.4733 0.6741" "  HEADING 0" "END" "END_SHIPS" >"$work/moon.scn"
  start fly moon.scn
  wait_for "focus KV1 (KORVAN3)"
  keys M-a
  wait_match "hover hold: altitude [0-9.]+ m"
  keys PPage PPage
  wait_match "HOVER HOLD altitude "
  keys '>'
  wait_for "liftoff: from Moon"
  sleep 3
  wait_match "^Near Moon: altitude 2[01]\.[0-9]+ m "
  keys C-c
  wait_for "EXITED:0"
  ;;
eva-walk)
  # Ann steps out, is walked away from the open airlock, turned round and
  # walked back, and comes aboard.
  start fly
  wait_for "Crew: 3 aboard"
  keys e
  wait_for "EVA OK - Ann left the ship"
  keys Tab
  wait_for "focus UMmu_Capt-Ann (UMmu)"
  keys '>' w w
  wait_match "^   KV1: distance (1[0-9]|[2-9][0-9])\.[0-9] m"
  keys x
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do keys a; done
  sleep 1.5
  keys w w
  wait_for "deleted UMmu_Capt-Ann"
  wait_for "focus KV1 (KORVAN3)"
  wait_for "Crew: 3 aboard"
  keys C-c
  wait_for "EXITED:0"
  ;;
moon-hop)
  # A hop on the Moon as the log tells it: lift-off, then the touchdown with
  # its vertical and horizontal speed.
  start fly "$(dirname "$0")/../../examples/moon-landing.scn"
  wait_for "focus KV1 (KORVAN3)"
  keys S-PPage S-PPage S-PPage S-PPage
  wait_for "Thrust set: main   0%  retro   0%  hover   4%"
  keys '>'
  wait_for "KV1 liftoff: from Moon"
  sleep 0.5
  keys BSpace
  wait_match "KV1 touchdown: on Moon at [0-9.]+ m/s, vertical -[0-9]+\.[0-9]{2} m/s, horizontal [0-9]+\.[0-9]{2} m/s"
  keys C-c
  wait_for "EXITED:0"
  ;;
forecast)
  # After the lunar transfer's burn and an hour of coast (the example's
  # first part, flown by run): the cockpit tells when the craft enters the
  # Moon's sphere and the pass it makes there. The host then flies the coast
  # at the example's 10 s frames into the sphere, where the cockpit tells
  # the closest pass again, and on to it: the change comes within 1 % of the
  # time read, the closest point within 1 % of both periapsides read.
  printf '%s\n' "thrust KV1 main 1" "run 140.1" "thrust KV1 main 0" "dt 1" "run 3600" >"$work/burn.ksim"
  (cd "$work" && "$sim" run "$(dirname "$0")/../../examples/lunar-transfer.scn" --script burn.ksim --save coast.scn \
    --quiet --modules "$modules" >/dev/null) || fail "the burn does not run"
  start fly coast.scn
  wait_match "^Next body: Moon in [0-9]+ h [0-9]{2} min +\(into its sphere\)$"
  wait_match "^Orbit of Moon there: periapsis [0-9.]+ km in [0-9]+ d [0-9]{2} h +e [0-9.]+ +i [0-9.]+°$"
  read -r hours minutes < <(screen | sed -nE 's/^Next body: Moon in ([0-9]+) h ([0-9]+) min.*/\1 \2/p' | head -1)
  there=$(screen | sed -nE 's/^Orbit of Moon there: periapsis ([0-9.]+) km.*/\1/p' | head -1)
  keys C-c
  wait_for "EXITED:0"
  printf '%s\n' "dt 10" "until body(KV1) == Moon timeout 400000" >"$work/coast.ksim"
  (cd "$work" && "$sim" run coast.scn --script coast.ksim --save inside.scn --events events.jsonl --quiet \
    --modules "$modules" >/dev/null) || fail "the coast does not reach the Moon's sphere"
  flown=$(grep '"kind":"body"' "$work/events.jsonl" | head -1 | grep -oE '"t":[0-9.]+' | cut -d: -f2)
  awk -v r="$(((10#$hours * 60 + 10#$minutes) * 60))" -v f="$flown" \
    'BEGIN { d = r - f; if (d < 0) d = -d; exit !(d <= 0.01 * f) }' ||
    fail "the change read, in $hours h $minutes min, is not within 1 % of the one flown at t=$flown s"
  # Inside the sphere: the orbit about the Moon, and the pass flown ahead.
  tmx kill-session -t fly
  start fly inside.scn
  wait_match "^Orbit of Moon: open +e [0-9.]+ +periapsis [0-9.]+ km"
  wait_match "^Closest pass of Moon: periapsis [0-9.]+ km in [0-9]+ h [0-9]{2} min +e [0-9.]+ +i [0-9.]+°$"
  pass=$(screen | sed -nE 's/^Closest pass of Moon: periapsis ([0-9.]+) km.*/\1/p' | head -1)
  keys C-c
  wait_for "EXITED:0"
  expect() { awk -v p="$1" 'BEGIN { printf "expect value KV1 altitude %.0f tol=%.0f", p * 1000, p * 10 }'; }
  printf '%s\n' "dt 10" "until vy(KV1) > 0 timeout 172800" "$(expect "$there")" "$(expect "$pass")" >"$work/pass.ksim"
  (cd "$work" && "$sim" run inside.scn --script pass.ksim --quiet --modules "$modules" >&2) ||
    fail "the pass flown is not within 1 % of the periapsides read, $there km and $pass km"
  ;;
target)
  # A craft in orbit and a probe 1 km from it, closing at 5 m/s: ; picks the
  # probe as the target (the nearest first), then the Moon, then another
  # body. The distance is the one the scenario gives, less 5 m/s since.
  printf '%s\n' "BEGIN_ENVIRONMENT" "  System Sol" "  Date MJD 60310.5" "END_ENVIRONMENT" "BEGIN_SHIPS" \
    "KV1:KORVAN3" "  STATUS Orbiting Earth" "  RPOS 0 0 6785000" "  RVEL -7660 0 0" "END" \
    "P:Probe" "  STATUS Orbiting Earth" "  RPOS 600 0 6785800" "  RVEL -7663 0 -4" "END" "END_SHIPS" >"$work/pair.scn"
  start fly pair.scn
  wait_for "focus KV1 (KORVAN3)"
  keys Space
  wait_for "PAUSED"
  keys '\;'  # (a lone ; ends a tmux command)
  wait_for "target: P (vessel)"
  wait_match "^Target P: distance [0-9.]+ m +relative speed 5\.00 m/s \(closing 5\.00\)$"
  t=$(screen | grep -oE "t=[0-9.]+ s" | head -1 | tr -dc '0-9.')
  distance=$(screen | sed -nE 's/^Target P: distance ([0-9.]+) m.*/\1/p')
  awk -v t="$t" -v d="$distance" 'BEGIN { e = 1000 - 5 * t - d; if (e < 0) e = -e; exit !(e < 0.5) }' ||
    fail "the probe is $distance m away at t=$t s, not $(awk -v t="$t" 'BEGIN { print 1000 - 5 * t }') m"
  keys '\;'  # (a lone ; ends a tmux command)
  wait_for "target: Moon (body)"
  wait_match "^Target Moon: distance [0-9]+ km +relative speed [0-9.]+ m/s \(closing -?[0-9.]+\) +phase angle [0-9.]+°$"
  keys '\;'  # (a lone ; ends a tmux command)
  wait_until_gone "target: Moon (body)"
  wait_match "^> target: [A-Z][a-z]+ \(body\)$"
  wait_match "^Target [A-Z][a-z]+: distance [0-9]+ km +relative speed [0-9.]+ m/s \(closing -?[0-9.]+\) +phase angle"
  ! screen | grep -qE "^Target (Moon|P):" || fail "the third press did not move on from the Moon"
  keys C-c
  wait_for "EXITED:0"
  ;;
no-tty)
  set +e
  message=$("$sim" fly --modules "$modules" </dev/null 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "exit status $status without a terminal, not 2"
  grep -q "needs a terminal" <<<"$message" || fail "no message without a terminal: $message"
  ;;
stop)
  # Stopped from outside with SIGTERM while flying: the flight ends as
  # quitting does, with the signal's exit status, its files in place and
  # nothing left beside them; the recording replays to the saved state.
  start fly --record flight.ksim --save flown.scn --trace trace.csv --events events.jsonl
  wait_for "Crew: 3 aboard"
  keys g
  wait_for "key g: result 1"
  sleep 0.5
  shell=$(tmx display-message -p -t fly '#{pane_pid}')
  pid=$(ps -o pid= --ppid "$shell" | tr -d ' ')
  [ -n "$pid" ] || fail "no korvan-sim process under the pane's shell"
  kill -TERM "$pid"
  wait_for "EXITED:143"
  wait_for "wrote the scenario flown.scn, the trace trace.csv, the events events.jsonl, the recording flight.ksim"
  for f in flown.scn trace.csv events.jsonl flight.ksim; do
    [ -s "$work/$f" ] || fail "$f was not written"
  done
  leftovers=$(find "$work" -name '*.tmp')
  [ -z "$leftovers" ] || fail "temporary files left: $leftovers"
  grep -q '"kind":"stopped"' "$work/events.jsonl" || fail "the events do not say the flight was stopped"
  last=$(tail -1 "$work/trace.csv" | cut -d, -f2)
  grep -q "frame $last " <<<"$(grep -o '"text":"stopped by SIGTERM at t=[0-9.]* s, frame [0-9]* ' "$work/events.jsonl" | sed 's/.*frame/frame/')" ||
    fail "the trace ends at frame $last, not at the frame the flight stopped"
  grep -q '^key G$' "$work/flight.ksim" || fail "the recording has no key line"
  (cd "$work" && "$sim" run --script flight.ksim --save replayed.scn --quiet --modules "$modules" >/dev/null) ||
    fail "the recording does not replay"
  diff -u "$work/flown.scn" "$work/replayed.scn" >&2 || fail "the replay ends in another state than the flight"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "ok ($case)"
