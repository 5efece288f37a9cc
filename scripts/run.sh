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
    echo "run.sh: the simulated head $bin/kestro was not built; nothing to run." >&2
    exit 1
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
    echo "Simulated head: kestro on 127.0.0.1 ports 2209-2213, virlo on UDP 7000 (log: $work/kestro.log)."
else
    echo "run.sh: $bin/virlo was not built; the head runs without discovery." >&2
    echo "Simulated head: kestro on 127.0.0.1 ports 2209-2213 (log: $work/kestro.log)."
fi
echo "Send \"on\" on port 2209 to start the data streams; Ctrl-C stops the head."
status=0
"$bin/kestro" -B 127.0.0.1 -D "$work/sim" -L "$work/kestro.log" || status=$?
if [ "$status" -ne 0 ]; then
    echo "run.sh: kestro ended with status $status (see $work/kestro.log)." >&2
    exit "$status"
fi
