#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when it
# is missing. Safe to run again.
#   scripts/setup.sh             what the Linux build needs
#   scripts/setup.sh --windows   also the mingw-w64 cross compiler, wine, the
#                                GoogleTest, ERFA and pugixml sources (built
#                                for Windows by test.sh)
set -euo pipefail

# The sweep's: XML (JUnit), CSV tables, SHA-256 (libcrypto); a Slurm
# cluster and Dask workers for its tests, pandas for its Python table,
# matplotlib for the example's plot.
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
          libncurses-dev gnuplot-nox tmux dpkg-dev file liberfa-dev
          # korvan-sim serve: its HTTP server, the viewer's three.js, the
          # coastlines of its map (GSHHG's, read at build time with netCDF4),
          # and the browser and driver its page tests run in.
          libcpp-httplib-dev pkg-config libjs-three gmt-gshhg-low python3-netcdf4
          chromium chromium-driver python3-selenium
          libpugixml-dev libcsv-dev libssl-dev slurm-wlm munge python3-distributed python3-pandas python3-pytest
          python3-matplotlib
          # The Python module: its bindings, headers and NumPy.
          pybind11-dev python3-dev python3-numpy)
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
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
updated=0
if [ ${#missing[@]} -ne 0 ]; then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${install_flags[@]}" "${missing[@]}" >/dev/null
fi

# ERFA for Windows: Debian ships no mingw build, only its source package
# `erfa`, served by the same mirror as the binaries. Source entries for the
# mirror's own suites are added when there are none; the upstream sources are
# unpacked into build-windows/erfa-src/ (test.sh --windows builds them).
if [ "${1:-}" = "--windows" ]; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  dest="$root/build-windows/erfa-src"
  if ! ls -d "$dest"/erfa-*/src >/dev/null 2>&1; then
    lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
    if ! grep -qs '^Types:.*deb-src\|^deb-src ' "${lists[@]}"; then
      echo "setup: adding source entries for the package mirror"
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed -n '/^Types:.*deb/,/^$/p' "$f"
      done | sed 's/^Types:.*/Types: deb-src/' | $sudo tee /etc/apt/sources.list.d/korvan-deb-src.sources >/dev/null
      if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
          $sudo tee /etc/apt/sources.list.d/korvan-deb-src.list >/dev/null
      fi
      updated=0
    fi
    [ "$updated" -eq 1 ] || $sudo apt-get update -qq
    mkdir -p "$dest"
    (cd "$dest" && apt-get source -qq --download-only erfa >/dev/null && tar xf erfa_*.orig.tar.*)
  fi
  # pugixml (the runner's JUnit reports) the same way: its sources, built for
  # Windows by test.sh with their own CMake files.
  dest="$root/build-windows/pugixml-src"
  if ! ls -d "$dest"/pugixml-*/src >/dev/null 2>&1; then
    mkdir -p "$dest"
    (cd "$dest" && apt-get source -qq --download-only pugixml >/dev/null && tar xf pugixml_*.orig.tar.*)
  fi
  # The live server's cpp-httplib (Debian builds it as a library; Windows
  # takes its single header, with Debian's patches) and libcsv (its one C
  # file, built by test.sh) the same way.
  dest="$root/build-windows/httplib-src"
  if [ ! -f "$dest/src/httplib.h" ]; then
    rm -rf "$dest"
    mkdir -p "$dest"
    (cd "$dest" && apt-get source -qq --download-only cpp-httplib >/dev/null &&
      dpkg-source -x --no-check cpp-httplib_*.dsc src >/dev/null)
  fi
  dest="$root/build-windows/libcsv-src"
  if ! ls "$dest"/src/libcsv.c >/dev/null 2>&1; then
    rm -rf "$dest"
    mkdir -p "$dest"
    (cd "$dest" && apt-get source -qq --download-only libcsv >/dev/null &&
      dpkg-source -x --no-check libcsv_*.dsc src >/dev/null)
  fi
fi
