#!/bin/sh
# Installs what is missing, builds and runs the main job on the local simulator.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${ZELK_BUILD_DIR:-$root/build}"
bin="$build/bin"
if [ -x "$bin/kestro" ]; then
    echo "Starting the simulated head (kestro, virlo) on loopback; Ctrl-C stops it."
    [ -x "$bin/virlo" ] && "$bin/virlo" &
    exec "$bin/kestro"
fi
echo "Built. The simulated head and the program are not there yet; running the tests instead."
cd "$build" && ctest --output-on-failure
