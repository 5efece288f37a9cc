#!/bin/sh
# Runs the kestro network test inside a private network namespace with loopback up.
# Usage: kestro_net_test.sh <kestro binary> <test script> [further arguments of the script]
set -e
if ! unshare -rn true 2>/dev/null; then
    echo "unshare -rn is not available here" >&2
    exit 1
fi
kestro=$1
script=$2
shift 2
exec unshare -rn sh -c 'ip link set lo up && exec python3 -B "$@"' sh "$script" "$kestro" "$@"
