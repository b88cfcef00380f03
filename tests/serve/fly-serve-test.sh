#!/usr/bin/env bash
# fly --serve in a real terminal (tmux): the cockpit shows the URL it serves
# on, a command sent over HTTP reaches the flight the cockpit shows, and the
# command quit ends the cockpit with status 0.
#   fly-serve-test.sh KORVAN_SIM MODULES
set -euo pipefail
sim=$1
modules=$2
sock="korvan-fly-serve-$$"
cleanup() { tmux -L "$sock" kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  tmux -L "$sock" capture-pane -p -t fly >&2 || true
  exit 1
}
screen() { tmux -L "$sock" capture-pane -p -J -t fly; }
wait_for() {
  local pattern=$1
  for _ in $(seq 150); do
    screen | grep -qE "$pattern" && return 0
    sleep 0.1
  done
  fail "the screen never showed /$pattern/"
}

tmux -L "$sock" -f /dev/null new-session -d -s fly -x 160 -y 50 \
  "TERM=xterm-256color $(printf %q "$sim") fly --serve --modules $(printf %q "$modules") 2>/dev/null; echo EXITED:\$?; sleep 60"
wait_for 'serving on http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{32}'
url=$(screen | grep -oE 'http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{32}' | head -n 1)
base=${url%/\?token=*}
token=${url##*token=}
gear=$(screen | grep -E '^Gear ' | head -n 1)
reply=$(curl -s -X POST -H "Authorization: Bearer $token" --data-binary 'key G' "$base/api/command")
grep -q '"ok":true' <<<"$reply" || fail "key G over HTTP: $reply"
wait_for '^Gear .*moving to'
[[ $(screen | grep -E '^Gear ' | head -n 1) != "$gear" ]] || fail "the gear line did not change: $gear"
state=$(curl -s -H "Authorization: Bearer $token" "$base/api/state")
grep -q '"focus":"KV1"' <<<"$state" || fail "no state: ${state:0:200}"
grep -q '"line":"t=[0-9.]* KV1 key g: result 1"' <(curl -s -N --max-time 1 "$base/api/stream?rate=5&token=$token") ||
  fail "the stream did not tell of the key"
curl -s -X POST -H "Authorization: Bearer $token" --data-binary 'quit' "$base/api/command" >/dev/null
wait_for 'EXITED:'
screen | grep -q 'EXITED:0' || fail "the cockpit did not end with status 0 on quit"
echo "fly --serve: ok"
