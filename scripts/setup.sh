#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when it
# is missing. Safe to run again.
#   scripts/setup.sh             what the Linux build needs
#   scripts/setup.sh --windows   also the mingw-w64 cross compiler, wine and the
#                                GoogleTest sources (built for Windows by test.sh)
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
          libncurses-dev gnuplot-nox tmux dpkg-dev file)
install_flags=()
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest)
  # wine64 recommends fonts, sound and graphics (about 1 GB) that console
  # programs do not need.
  install_flags+=(--no-install-recommends)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${install_flags[@]}" "${missing[@]}" >/dev/null
