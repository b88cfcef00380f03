#!/usr/bin/env bash
# Builds the Debian package of korvan-sim and the KORVAN3 module with CPack,
# in build/ (the tree scripts/test.sh makes, reused), and checks it: unpacked
# into a throwaway root, the installed program runs every example with its
# expect lines from a folder outside the tree, flies, plots, and has its man
# page and bash completion.
#   scripts/package.sh    writes build/packages/korvan3_VERSION_ARCH.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
build="$root/build"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
debs=("$build"/packages/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "package: expected one .deb in $build/packages, found ${#debs[@]}" >&2; exit 1; }
bash "$root/tests/install/installed-test.sh" deb "${debs[0]}"
echo "package: ${debs[0]}"
