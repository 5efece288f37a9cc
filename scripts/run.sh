#!/bin/sh
# Runs zelkgui on the simulated head: installs what the run needs and is missing, builds the
# run's targets (zelk_run: no tests or benchmarks), then starts the head's
# discovery responder (virlo) and server (kestro) and zelkgui together in one private network
# namespace, so the head's ports and the discovery broadcast stay on this machine. The head's
# connection data are stored beforehand, so zelkgui connects at once and starts pinging.
# Without a display that the namespace can reach, zelkgui runs headless against the same head.
# Ctrl-C stops everything; when zelkgui ends, the head stops too.
#
#   scripts/run.sh [--skip-build] [--forward-looking | --head <part number>] [zelkgui arguments ...]
#
# --skip-build: do not run scripts/deps.sh and scripts/build.sh (the build must exist).
# --head <part number>: the simulated head's model, any of the model table (default 62810-x,
#   bathymetric); --forward-looking is --head 62801-1-b.
# ZELK_BUILD_DIR: the build folder (default build/ of the checkout).
# ZELK_SIMULATED_HEAD_DIR: the head's files, logs and settings home (default build/simulated-head).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZELK_BUILD_DIR:-$root/build}"
bin="$build/bin"
work="${ZELK_SIMULATED_HEAD_DIR:-$build/simulated-head}"

if [ "${ZELK_RUN_INSIDE:-}" != 1 ]; then
    skip_build=0
    head_partno="62810-x"
    while [ $# -gt 0 ]; do
        case "$1" in
            --skip-build) skip_build=1 ;;
            --forward-looking) head_partno="62801-1-b" ;;
            --head)
                if [ $# -lt 2 ]; then
                    echo "run.sh: --head needs a part number (for example 62801-1-b)." >&2
                    exit 2
                fi
                head_partno=$2
                shift
                ;;
            *) break ;;
        esac
        shift
    done
    # Five digits of a model, then its revision and option letters.
    case "$head_partno" in
        [0-9][0-9][0-9][0-9][0-9] | [0-9][0-9][0-9][0-9][0-9]-*)
            case "$head_partno" in
                *[!0-9A-Za-z-]*) bad_partno=1 ;;
                *) bad_partno=0 ;;
            esac
            ;;
        *) bad_partno=1 ;;
    esac
    if [ "$bad_partno" -eq 1 ]; then
        echo "run.sh: '$head_partno' is not a part number (five digits, then revision and options," \
             "for example 62801-1-b)." >&2
        exit 2
    fi
    if ! unshare -rn true >/dev/null 2>&1; then
        echo "run.sh: cannot make a private network namespace (unshare -rn failed)." >&2
        echo "run.sh: enable unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1)" \
             "or run the head and zelkgui by hand." >&2
        exit 1
    fi
    if [ "$skip_build" -eq 0 ]; then
        "$root/scripts/deps.sh" --run
        "$root/scripts/build.sh" zelk_run
    fi
    for program in zelkgui kestro virlo simhead_setup; do
        if [ ! -x "$bin/$program" ]; then
            echo "run.sh: $bin/$program was not built; nothing to run." >&2
            exit 1
        fi
    done
    ZELK_RUN_INSIDE=1 ZELK_RUN_HEAD="$head_partno" ZELK_RUN_ANNOUNCE=$((1 - skip_build)) exec unshare -rn sh "$0" "$@"
fi

# ---- inside the private network namespace
ip link set lo up
# The discovery probe goes to 255.255.255.255; inside the namespace it stays on loopback.
ip route add broadcast 255.255.255.255 dev lo table local 2>/dev/null || true

# A display counts only when this namespace reaches it (an ssh -X display on TCP does not).
display=0
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    display=1
elif [ -n "${DISPLAY:-}" ]; then
    if command -v xdpyinfo >/dev/null 2>&1; then
        if xdpyinfo >/dev/null 2>&1; then display=1; fi
    else
        display=1
    fi
fi
if [ "${ZELK_RUN_ANNOUNCE:-0}" = 1 ]; then
    if [ "$display" -eq 1 ]; then
        echo "Starting the simulated head and the window"
    else
        echo "Starting the simulated head and the console mode"
    fi
fi

mkdir -p "$work/sim" "$work/config" "$work/tmp"
cd "$work"
# A settings home of its own: the user's real settings are not touched.
export XDG_CONFIG_HOME="$work/config"
export TMPDIR="$work/tmp"
# Qt's runtime folder (private to the user), so that it need not say it made one.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids="$work/run.pids"
: >"$pids"

virlo_pid=
kestro_pid=
gui_pid=
stop_head() {
    for pid in $kestro_pid $virlo_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $kestro_pid $virlo_pid; do
        wait "$pid" 2>/dev/null || true
    done
    kestro_pid=
    virlo_pid=
}
forward() {
    if [ -n "$gui_pid" ]; then
        kill "-$1" "$gui_pid" 2>/dev/null || true
    else
        stop_head
        exit 130
    fi
}
trap 'stop_head' EXIT
trap 'forward INT' INT
trap 'forward TERM' TERM

# The head of the model table that was asked for (default the bathymetric 62810-x), as the
# simulator reports it. Its connection data are stored first: a part number outside the table
# stops the run before any head starts.
partno="${ZELK_RUN_HEAD:-62810-x}"
serial="Simulator"
# A recording opened at start-up keeps the focus: the head is then not connected by itself (the
# connection dialog lists it).
remember=
for argument in "$@"; do
    [ "$argument" = "-OpenRecording" ] && remember=--not-remembered
done
# The firmware of the release the simulator stands for (its welcome text names none).
sonar_id=$("$bin/simhead_setup" $remember 127.0.0.1 "$partno" "$serial" 5.5.93 7141-master-1187-3f2c9e1)

"$bin/virlo" -R 0 -r "<zelk><partno>$partno</partno><serial>$serial</serial></zelk>" >"$work/virlo.out" 2>&1 &
virlo_pid=$!
echo "virlo $virlo_pid" >>"$pids"
# The head's reset registers, as a booted head shows them (without them its log reports errors).
registers="$work/sim/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers"
mkdir -p "$registers"
for register in SYSCR SWRST; do
    [ -f "$registers/$register" ] || echo 0 >"$registers/$register"
done
# Time source 8 ("Free run") follows the host clock: a PC has no IRIG-B signal.
"$bin/kestro" -B 127.0.0.1 -N "$partno" -D "$work/sim" -L "$work/kestro.log" -t 8 >"$work/kestro.out" 2>&1 &
kestro_pid=$!
echo "kestro $kestro_pid" >>"$pids"

# kestro is ready once it runs its household loop.
tries=0
until grep -q "Starting periodic household process" "$work/kestro.out" 2>/dev/null; do
    if ! kill -0 "$kestro_pid" 2>/dev/null; then
        echo "run.sh: kestro ended at start-up (see $work/kestro.out and $work/kestro.log)." >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
        echo "run.sh: kestro did not come up within 30 s (see $work/kestro.out)." >&2
        exit 1
    fi
    sleep 0.1
done

echo "Simulated head $sonar_id: kestro on 127.0.0.1 ports 2209-2213, virlo on UDP 7000 (logs in $work)."

status=0
if [ "$display" -eq 1 ]; then
    "$bin/zelkgui" "$@" &
    gui_pid=$!
else
    if [ -n "${DISPLAY:-}" ]; then
        echo "run.sh: the display $DISPLAY cannot be reached from the private network namespace."
    else
        echo "run.sh: no display."
    fi
    echo "run.sh: running zelkgui headless on the simulated head (Ctrl-C stops it)."
    unset DISPLAY WAYLAND_DISPLAY
    "$bin/zelkgui" -headless "settings_sonarid_$sonar_id.ini" "$@" &
    gui_pid=$!
fi
echo "zelkgui $gui_pid" >>"$pids"
# A signal interrupts the wait: wait again until zelkgui has ended.
while kill -0 "$gui_pid" 2>/dev/null; do
    if wait "$gui_pid"; then status=0; else status=$?; fi
done
gui_pid=
stop_head
trap - EXIT
exit "$status"
