#!/bin/sh
# Configures and builds into build/ (ccache when present).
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
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" -j "$jobs"
