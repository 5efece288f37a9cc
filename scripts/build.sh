#!/bin/sh
# Configures and builds into build/ (ccache when present).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZELK_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs="${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" -j "$jobs"
