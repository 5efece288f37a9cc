#!/bin/sh
# Configures and builds into build/ (ccache when present).
#
#   scripts/build.sh [target ...]
#
# Without targets everything is built (the programs, the tests and the benchmarks); a build
# configured when the test packages were missing is configured again first, so that it takes
# the tests and benchmarks in once scripts/deps.sh has installed what they need.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZELK_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The test programs' precompiled headers: ccache caches them, and the sources built with them,
# only when it may ignore macros and time macros inside a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
jobs="${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$build/build.ninja" ]; then
    # CI (CI set, as CI services do) builds line tables only: the same code, backtraces still
    # name function, file and line, and a cold two-core build takes about a fifth less for the
    # libraries. Other builds keep full debug information.
    if [ -n "${CI:-}" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
elif [ $# -eq 0 ] && grep -q '^ZELK_TESTS_LEFT_OUT:INTERNAL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$build"
fi
if [ $# -eq 0 ]; then
    cmake --build "$build" -j "$jobs"
else
    cmake --build "$build" -j "$jobs" --target "$@"
fi
