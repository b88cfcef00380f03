#!/usr/bin/env bash
# Builds the Debian package of korvan-sim and the KORVAN3 module with CPack,
# in build/ (the tree scripts/test.sh makes, reused), and checks it: unpacked
# into a throwaway root, the installed program runs every example with its
# expect lines from a folder outside the tree, flies, plots, and has its man
# page and bash completion; its Python module imports from the unpacked
# package and passes the module's tests there.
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

# The Python module as the package installs it, with nothing of the build
# tree on its paths: it loads the packaged host library and vessel module,
# and the module's tests pass against the packaged korvan-sim and examples.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/korvan-python.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "${debs[0]}" "$unpacked/root"
prefix="$unpacked/root/usr"
site="$prefix/lib/python3/dist-packages"
mkdir -p "$unpacked/elsewhere"
(cd "$unpacked/elsewhere" && PYTHONPATH="$site" /usr/bin/python3 - "$prefix" <<'PY'
import sys
import korvan3

prefix = sys.argv[1]
assert korvan3.__file__.startswith(prefix), korvan3.__file__
with korvan3.Simulation() as sim:
    sim.step()
    sim.expect("vessel KV1 KORVAN3")
    loaded = {line.split()[-1] for line in open("/proc/self/maps") if "korvan" in line.lower()}
for part in ["lib/korvan3/libkorvan-host.so", "lib/korvan3/modules/KORVAN3.so"]:
    assert f"{prefix}/{part}" in loaded, f"{part} not loaded from the package: {sorted(loaded)}"
print(f"package: korvan3 {korvan3.__version__} imports from {korvan3.__file__}")
PY
)
(cd "$unpacked/elsewhere" && PYTHONPATH="$site" KORVAN_SIM="$prefix/bin/korvan-sim" \
  KORVAN_EXAMPLES="$prefix/share/korvan3/examples" MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/tests/python")
echo "package: ${debs[0]}"
