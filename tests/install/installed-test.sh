#!/usr/bin/env bash
# An installed korvan-sim as a user meets it, with no build tree to lean on:
#   installed-test.sh install BUILD_DIR   cmake --install into a fresh prefix,
#                                         then that prefix moved elsewhere
#   installed-test.sh deb FILE.deb        the package unpacked into a
#                                         throwaway root (dpkg -x)
# The installed program must find its host library and module beside itself,
# run the installed examples with their expect lines from a folder outside
# both trees, fly in a terminal, draw a trace, and come with its man page and
# bash completion. Everything happens in a temporary folder, removed at exit.
set -euo pipefail
mode=$1
source=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-installed.XXXXXX")
sock="korvan-installed-$$"
cleanup() {
  tmux -L "$sock" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($mode): $*" >&2
  exit 1
}

case $mode in
  install)
    cmake --install "$source" --prefix "$work/first" >/dev/null
    # A prefix moved after installing: nothing may point at where it was.
    mv "$work/first" "$work/moved"
    prefix="$work/moved"
    ;;
  deb)
    dpkg -x "$source" "$work/root"
    prefix="$work/root/usr"
    # What the package needs at run time: from the Debian archive only.
    depends=$(dpkg-deb -f "$source" Depends)
    for package in libc6 libstdc++6; do
      [[ $depends == *"$package"* ]] || fail "Depends lacks $package: $depends"
    done
    [[ $(dpkg-deb -f "$source" Recommends) == *gnuplot* ]] || fail "gnuplot is not recommended"
    ;;
  *)
    fail "unknown mode $mode (install or deb)"
    ;;
esac
sim="$prefix/bin/korvan-sim"
examples="$prefix/share/korvan3/examples"
[[ -x $sim ]] || fail "no program at $sim"
[[ -d $examples ]] || fail "no examples at $examples"

# No installed binary looks for its libraries in the current folder.
bash "$(dirname "$0")/runpath-check.sh" "$prefix" || fail "an installed binary has an empty RUNPATH entry"

# Runs from a folder outside the build tree, the sources and the prefix.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"

# The host library is the installed one.
host=$(LD_TRACE_LOADED_OBJECTS=1 "$sim" | awk '/libkorvan-host/ { print $3 }')
[[ -n $host && $(realpath "$host") == $(realpath "$prefix/lib/korvan3/libkorvan-host.so") ]] ||
  fail "host library loaded from '$host'"

# The version names the installed module, read through its entry points.
version=$("$sim" --version) || fail "--version failed: $version"
grep -qE '^korvan-sim [0-9]+\.[0-9]+\.[0-9]+$' <<<"$version" || fail "no program version in: $version"
grep -qE '^built from git commit ([0-9a-f]{40}(-dirty)?|unknown)$' <<<"$version" || fail "no commit in: $version"
expected="module KORVAN3 ($prefix/lib/korvan3/modules/KORVAN3.so): ModuleDate \"Jul 24 2014\", GetModuleVersion 20100830"
grep -qxF "$expected" <<<"$version" || fail "the module line is not '$expected' in: $version"

# Every installed example, with its expect lines.
count=0
for script in "$examples"/*.ksim; do
  scenario="${script%.ksim}.scn"
  args=(run)
  [[ -f $scenario ]] && args+=("$scenario")
  args+=(--script "$script" --quiet)
  out=$("$sim" "${args[@]}" 2>&1) || fail "example $(basename "$script") failed: $out"
  grep -q ' 0 failed$' <<<"$out" || fail "example $(basename "$script") ran no expectations: $out"
  count=$((count + 1))
done
((count > 0)) || fail "no example scripts installed"

# The first run: the default scenario, built in.
out=$("$sim" run --trace run.csv) || fail "the default run failed: $out"
grep -q 'built-in default scenario' <<<"$out" || fail "the default run does not say what it flies: $out"
grep -q 'KV1 (KORVAN3)' <<<"$out" || fail "the default run does not say where KV1 is: $out"

# A picture of that run.
if command -v gnuplot >/dev/null; then
  "$sim" plot run.csv -o run.png || fail "plot failed"
  [[ $(head -c 4 run.png | od -An -c | tr -d ' ') == '211PNG' ]] || fail "plot wrote no PNG picture"
fi

# The cockpit in a terminal: it shows the default scenario's craft and quits on Ctrl+C.
if command -v tmux >/dev/null; then
  tmux -L "$sock" -f /dev/null new-session -d -s fly -x 120 -y 45 \
    "TERM=xterm-256color $(printf %q "$sim") fly; echo EXITED:\$?; sleep 60"
  shown=""
  for _ in $(seq 200); do
    shown=$(tmux -L "$sock" capture-pane -p -t fly)
    grep -qF 'focus KV1 (KORVAN3)' <<<"$shown" && break
    sleep 0.1
  done
  grep -qF 'focus KV1 (KORVAN3)' <<<"$shown" || fail "the cockpit never showed KV1: $shown"
  tmux -L "$sock" send-keys -t fly C-c
  for _ in $(seq 100); do
    shown=$(tmux -L "$sock" capture-pane -p -t fly)
    grep -q 'EXITED:' <<<"$shown" && break
    sleep 0.1
  done
  grep -qF 'EXITED:0' <<<"$shown" || fail "the cockpit did not end with status 0 on Ctrl+C: $shown"
fi

# The live server: its page, three.js and the map come from the install, nothing
# from elsewhere.
"$sim" serve --paused --quiet >serve.out 2>serve.err &
serve_pid=$!
for _ in $(seq 100); do
  [[ -s serve.out ]] && break
  sleep 0.1
done
url=$(head -n 1 serve.out)
[[ $url =~ ^http://127\.0\.0\.1:([0-9]+)/\?token=[0-9a-f]{32}$ ]] || fail "serve printed no URL: $url $(cat serve.err)"
base="http://127.0.0.1:${BASH_REMATCH[1]}"
for path in / /viewer.js /three/build/three.min.js /three/examples/js/controls/OrbitControls.js /maps/earth-coast.json; do
  curl -sf -o /dev/null "$base$path" || fail "the installed server does not serve $path"
done
curl -sf "$base/api/state?token=${url##*token=}" | grep -q '"focus":"KV1"' || fail "the installed server gives no state"
# (A background job of a script ignores SIGINT: the end is asked for with SIGTERM.)
kill -TERM "$serve_pid"
wait "$serve_pid" || fail "serve did not end with status 0 when asked to stop"

# The man page: every command of the program, as its help says it.
man="$prefix/share/man/man1/korvan-sim.1"
[[ -f $man ]] || fail "no man page at $man"
head -2 "$man" | grep -q '^\.TH KORVAN-SIM 1' || fail "the man page has no title line"
for command in run fly plot serve view; do
  grep -q "^\.SH \"KORVAN-SIM $command\"" "$man" || fail "the man page has no section on $command"
done
grep -qF 'counts from 0' "$man" || fail "the man page lacks run's help text"

# The bash completion: commands, options and file names by kind.
completion="$prefix/share/bash-completion/completions/korvan-sim"
[[ -f $completion ]] || fail "no bash completion at $completion"
mkdir -p files/sub && touch files/a.ksim files/b.scn files/c.csv
complete_line() {
  # Completes the last word of the given words as bash would.
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _korvan_sim; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$completion" "$@"
}
while IFS='|' read -r words want; do
  read -ra line <<<"$words"
  [[ $words == *' ' ]] && line+=("")
  got=$(complete_line "${line[@]}")
  [[ $got == "$want" ]] || fail "completing '$words' gave '$got', not '$want'"
done <<'CASES'
korvan-sim r|run 
korvan-sim --v|--version 
korvan-sim run --scr|--script 
korvan-sim run --script files/|files/a.ksim files/sub/ 
korvan-sim run files/|files/b.scn files/sub/ 
korvan-sim plot files/|files/c.csv files/sub/ 
korvan-sim fly --rec|--record 
korvan-sim run --root fi|files 
korvan-sim plot --o|--output 
CASES
# The installed Python package finds the installed program by itself and
# runs the installed example sweep.
if /usr/bin/python3 -c "import pandas" 2>/dev/null; then
  (cd "$work" && env -u KORVAN_SIM PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c "
import korvan3
assert korvan3.find_program() == '$prefix/bin/korvan-sim', korvan3.find_program()
table = korvan3.sweep('$examples/sweep/landing.sweep', collect=['vy(KV1)'])
assert len(table) == 8 and (table['exit_status'] == '0').all(), table
") || fail "the installed korvan3 package"
fi
echo "installed korvan-sim ($mode): all checks passed, $count examples"
