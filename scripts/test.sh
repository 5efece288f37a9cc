#!/bin/sh
# Installs what is missing, builds and runs every test.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${ZELK_BUILD_DIR:-$root/build}"
jobs="${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cd "$build" && ctest --output-on-failure -j "$jobs"
