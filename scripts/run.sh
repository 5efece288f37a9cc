#!/bin/sh
# Installs what is missing, builds and runs the main job on the local simulator: the simulated
# head (virlo in the background, kestro in the foreground, its ports on loopback). Ctrl-C stops both.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${ZELK_BUILD_DIR:-$root/build}"
bin="$build/bin"
if [ ! -x "$bin/kestro" ]; then
    echo "Built. The simulated head and the program are not there yet; running the tests instead."
    cd "$build" && exec ctest --output-on-failure
fi

# The head's devices, calibration and log live in a folder of their own.
work="$build/simulated-head"
mkdir -p "$work/sim"
cd "$work"
virlo_pid=
stop() {
    [ -n "$virlo_pid" ] && kill "$virlo_pid" 2>/dev/null || true
}
trap stop EXIT
trap 'stop; exit 130' INT TERM
if [ -x "$bin/virlo" ]; then
    "$bin/virlo" -R 0 &
    virlo_pid=$!
fi
echo "Simulated head: kestro on 127.0.0.1 ports 2209-2213, virlo on UDP 7000 (log: $work/kestro.log)."
echo "Send \"on\" on port 2209 to start the data streams; Ctrl-C stops the head."
"$bin/kestro" -B 127.0.0.1 -D "$work/sim" -L "$work/kestro.log" || true
