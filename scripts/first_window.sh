#!/bin/sh
# Time to the first window, as a new user meets it: in a fresh clone of this checkout, with an
# empty compiler cache and two build jobs, builds what scripts/run.sh builds, starts the run
# under Xvfb up to the first ping the wedge paints, then builds every target in a second folder
# with another empty cache for comparison. Prints three figures and the ratio:
#
#   run build: <s> (<n> steps)  seconds to configure and build the run's targets (zelk_run),
#                          and the build steps that took
#   first paint: <s>       seconds from the start of zelkgui to the first painted ping
#   full build: <s>        seconds to configure and build all targets
#   ratio: <percent>       run build / full build
#
#   scripts/first_window.sh [--keep]
#
# --keep: leave the work folder (clone, builds, logs) in place and print where it is.
# ZELK_JOBS: build jobs (default 2). ZELK_FIRST_WINDOW_COMPARE: the targets of the comparison
# build instead of all (a quicker try of the script; the ratio then is not the real one).
# Needs xvfb-run (scripts/deps.sh installs it) and the run's packages; it installs nothing.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
keep=0
for argument in "$@"; do
    case "$argument" in
        --keep) keep=1 ;;
        *)
            echo "first_window.sh: unknown argument '$argument' (only --keep)" >&2
            exit 2
            ;;
    esac
done
for tool in git xvfb-run cmake ninja; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "first_window.sh: $tool is missing (scripts/deps.sh installs what the measurement needs)." >&2
        exit 1
    fi
done
export ZELK_JOBS="${ZELK_JOBS:-2}"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-first-window.XXXXXX")
cleanup() {
    if [ "$keep" -eq 1 ]; then
        echo "first_window.sh: the work folder is $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

git clone --quiet "$root" "$work/zelk"
clone="$work/zelk"

# 1. The run's targets, as scripts/run.sh builds them.
mkdir -p "$work/ccache-run"
start=$(now)
if ! CCACHE_DIR="$work/ccache-run" ZELK_BUILD_DIR="$clone/build" "$clone/scripts/build.sh" zelk_run \
    >"$work/run-build.log" 2>&1; then
    echo "first_window.sh: the run's build failed (see $work/run-build.log)." >&2
    keep=1
    exit 1
fi
run_build=$(seconds "$start" "$(now)")
run_steps=$(sed -n 's/^build: \([0-9]*\) steps to run.*/\1/p' "$work/run-build.log" | head -n 1)
echo "run build: $run_build s (${run_steps:-?} steps)"

# 2. The run under Xvfb; the wedge's paint log (one line a ping when first painted, with the
# paint's wall time) goes to paint.log through a logger.conf in an application folder of its
# own, so that the build's factory files stay as they are.
app="$work/app"
mkdir -p "$app"
for entry in "$clone/build/bin"/*; do
    name=$(basename "$entry")
    if [ "$name" = config ]; then cp -R "$entry" "$app/config"; else ln -s "$entry" "$app/$name"; fi
done
cat >>"$app/config/logger.conf" <<EOF

log4cpp.category.WedgeWidget.Paint=DEBUG, PaintLog
log4cpp.additivity.WedgeWidget.Paint=false
log4cpp.appender.PaintLog=FileAppender
log4cpp.appender.PaintLog.fileName=$work/paint.log
log4cpp.appender.PaintLog.layout=PatternLayout
log4cpp.appender.PaintLog.layout.ConversionPattern=%m%n
EOF
head="$work/head"
ZELK_APPLICATION_FOLDER="$app" ZELK_BUILD_DIR="$clone/build" ZELK_SIMULATED_HEAD_DIR="$head" \
    xvfb-run -a -s "-screen 0 1600x1000x24" sh "$clone/scripts/run.sh" --skip-build >"$work/run.log" 2>&1 &
run_pid=$!
# zelkgui's start: its process start time (clock ticks after boot) on the wall clock.
gui_pid=
first_paint=
tries=0
while [ "$tries" -lt 1200 ]; do
    if [ -z "$gui_pid" ] && [ -f "$head/run.pids" ]; then
        gui_pid=$(awk '$1 == "zelkgui" { print $2 }' "$head/run.pids")
    fi
    if [ -s "$work/paint.log" ] && grep -q '^ping [0-9]* received .* painted ' "$work/paint.log"; then
        first_paint=$(awk '$1 == "ping" && $3 == "received" { print $6; exit }' "$work/paint.log")
        break
    fi
    kill -0 "$run_pid" 2>/dev/null || break
    tries=$((tries + 1))
    sleep 0.1
done
gui_start=
if [ -n "$gui_pid" ] && [ -r "/proc/$gui_pid/stat" ]; then
    ticks=$(getconf CLK_TCK)
    boot=$(awk '$1 == "btime" { print $2 }' /proc/stat)
    # Field 22 of stat, counted after the command name's closing parenthesis.
    started=$(sed 's/^.*) //' "/proc/$gui_pid/stat" | awk '{ print $20 }')
    gui_start=$(awk -v b="$boot" -v s="$started" -v t="$ticks" 'BEGIN { printf "%.3f", b + s / t }')
fi
[ -n "$gui_pid" ] && kill -INT "$gui_pid" 2>/dev/null || true
wait "$run_pid" 2>/dev/null || true
if [ -z "$first_paint" ] || [ -z "$gui_start" ]; then
    echo "first_window.sh: no painted ping within 120 s of the run's start (see $work/run.log," \
         "$head/kestro.out)." >&2
    keep=1
    exit 1
fi
paint=$(seconds "$gui_start" "$first_paint")
echo "first paint: $paint s"

# 3. All targets (or the given ones) in a second folder with a cache of its own.
mkdir -p "$work/ccache-all"
start=$(now)
# shellcheck disable=SC2086
if ! CCACHE_DIR="$work/ccache-all" ZELK_BUILD_DIR="$clone/build-all" "$clone/scripts/build.sh" \
    ${ZELK_FIRST_WINDOW_COMPARE:-} >"$work/full-build.log" 2>&1; then
    echo "first_window.sh: the full build failed (see $work/full-build.log)." >&2
    keep=1
    exit 1
fi
full_build=$(seconds "$start" "$(now)")
if [ -n "${ZELK_FIRST_WINDOW_COMPARE:-}" ]; then
    echo "full build: $full_build s (only: $ZELK_FIRST_WINDOW_COMPARE)"
else
    echo "full build: $full_build s"
fi
awk -v r="$run_build" -v f="$full_build" 'BEGIN { printf "ratio: %.0f %% (run build / full build)\n", (f > 0 ? 100 * r / f : 0) }'
