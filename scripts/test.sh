#!/usr/bin/env bash
# Builds everything and runs every test (unit tests and korvan-sim scripts).
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   scripts/test.sh --windows    Windows build (mingw-w64) in build-windows/,
#                                every test run under wine
# Each writes the tests' results as JUnit XML too, into BUILD/ctest-junit.xml.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Build jobs: one per processor unless JOBS says otherwise.
jobs="${JOBS:-$(nproc)}"
case "$jobs" in ''|*[!0-9]*|0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
# Warnings fail the build, as in CI; KORVAN_WERROR=OFF lets a newer compiler's
# new warnings through while they are being fixed.
werror="-DKORVAN_WERROR=${KORVAN_WERROR:-ON}"

if [ "${1:-}" = "--windows" ]; then
  "$root/scripts/setup.sh" --windows
  build="$root/build-windows"
  deps="$build/deps"
  toolchain="$root/cmake/mingw-w64.cmake"
  # Header-only libraries: their headers and package files alone, so that the
  # Windows build never sees /usr/include (the Linux C library's headers).
  mkdir -p "$deps/include" "$deps/share/cmake"
  for dir in CLI nlohmann; do
    rm -rf "${deps:?}/include/$dir"
    cp -r "/usr/include/$dir" "$deps/include/"
  done
  for pkg in CLI11 nlohmann_json; do
    rm -rf "${deps:?}/share/cmake/$pkg"
    cp -r "/usr/share/cmake/$pkg" "$deps/share/cmake/"
  done
  # GoogleTest for Windows from the sources Debian ships, built once.
  if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=ON \
      -Dgtest_disable_pthreads=ON >/dev/null
    cmake --build "$build/googletest" -j"$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null
  fi
  # pugixml for Windows from the sources Debian ships (setup.sh unpacks
  # them), built once as a static library with its own CMake files.
  if [ ! -f "$deps/lib/cmake/pugixml/pugixml-config.cmake" ]; then
    pugi_src="$(ls -d "$build"/pugixml-src/pugixml-*/ | head -n 1)"
    cmake -S "$pugi_src" -B "$build/pugixml" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build/pugixml" -j"$jobs" >/dev/null
    cmake --install "$build/pugixml" >/dev/null
  fi
  # ERFA for Windows from the sources Debian ships (setup.sh unpacks them),
  # built once as a static library: its C files, less its own test programs
  # and its version file (which wants the configure script's definitions).
  if [ ! -f "$deps/lib/liberfa.a" ]; then
    erfa_src="$(ls -d "$build"/erfa-src/erfa-*/src | head -n 1)"
    rm -rf "$build/erfa-obj"
    mkdir -p "$build/erfa-obj" "$deps/lib" "$deps/include"
    for c in "$erfa_src"/*.c; do
      case "$(basename "$c")" in t_* | erfaversion.c) continue ;; esac
      echo "$c"
    done | xargs -P "$jobs" -I{} sh -c \
      'x86_64-w64-mingw32-gcc-posix -O2 -c "$1" -o "$2/$(basename "$1" .c).o"' _ {} "$build/erfa-obj"
    x86_64-w64-mingw32-ar rcs "$deps/lib/liberfa.a" "$build"/erfa-obj/*.o
    cp "$erfa_src"/erfa.h "$erfa_src"/erfam.h "$erfa_src"/erfaextra.h "$erfa_src"/erfadatextra.h "$deps/include/"
  fi
  # The live server's: cpp-httplib's single header (setup.sh unpacks Debian's
  # patched sources), and libcsv built once as a static library from its C file.
  cp "$build/httplib-src/src/httplib.h" "$deps/include/"
  if [ ! -f "$deps/lib/libcsv.a" ]; then
    csv_src="$build/libcsv-src/src"
    x86_64-w64-mingw32-gcc-posix -O2 -c "$csv_src/libcsv.c" -o "$build/libcsv.o"
    x86_64-w64-mingw32-ar rcs "$deps/lib/libcsv.a" "$build/libcsv.o"
    cp "$csv_src/csv.h" "$deps/include/"
  fi
  # One quiet wine server for the whole run: every test program attaches to
  # it instead of starting its own, and none of its output reaches a pipe
  # that a test's reader waits on.
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver=/usr/lib/wine/wineserver
  mkdir -p "$WINEPREFIX"
  # (It fails harmlessly when a server of this prefix is running already.)
  "$wineserver" -p >/dev/null 2>&1 </dev/null || true
  trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
  # wineboot starts wine's own services now, not inside the first test, whose
  # output pipe they would hold open until the server ends.
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 </dev/null
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVAN_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
  cmake --build "$build" -j"$jobs"
  cd "$build"
  # Under wine a test program now and then dies before its first line when
  # many start at once (0.01 s, no output; it passes when run again). Such a
  # program is run once more; one that fails twice is a failure.
  ctest --output-on-failure -j"$jobs" --repeat until-pass:2 --output-junit "$build/ctest-junit.xml"
  exit 0
fi

"$root/scripts/setup.sh"
build="$root/build"
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S "$root" -B "$build" "${flags[@]}" "$werror" >/dev/null
cmake --build "$build" -j"$jobs"
cd "$build"
# Every test's result as JUnit XML too, for CI to read: build*/ctest-junit.xml.
ctest --output-on-failure -j"$jobs" --output-junit "$build/ctest-junit.xml"
