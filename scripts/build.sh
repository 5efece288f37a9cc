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
    # Optimised with line tables (-g1): backtraces still name function, file and line, and a cold
    # two-core build takes about a fifth less than with full debug information, which
    # ZELK_DEBUG=1 asks for.
    if [ "${ZELK_DEBUG:-0}" = 1 ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    else
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    fi
elif [ $# -eq 0 ] && grep -q '^ZELK_TESTS_LEFT_OUT:INTERNAL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$build"
fi

targets=${1:+ for $*}
# ninja's status lines are swallowed; the first one (past the check of the build files) tells
# how many steps the build runs; every other line (compiler output, FAILED) passes, and
# every 15 s (ZELK_PROGRESS_EVERY seconds) one line tells the steps done, the time elapsed and an
# estimate of the time left.
clock() {
    s=$1
    if [ "$s" -ge 60 ]; then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}
progress() {
    start=$(date +%s)
    last=$start
    done_steps=0
    announced=0
    while IFS= read -r line; do
        case "$line" in
            *"@@ Re-checking globbed directories"* | *"@@ Re-running CMake"*) ;;
            "@@zelk "*)
                rest=${line#@@zelk }
                done_steps=${rest%% *}
                rest=${rest#* }
                steps=${rest%% *}
                if [ "$announced" -eq 0 ]; then
                    announced=1
                    echo "build: $steps steps to run$targets"
                fi
                now=$(date +%s)
                if [ $((now - last)) -ge "${ZELK_PROGRESS_EVERY:-15}" ] && [ "$done_steps" -gt 0 ]; then
                    last=$now
                    elapsed=$((now - start))
                    left=$((elapsed * (steps - done_steps) / done_steps))
                    echo "build: $done_steps/$steps steps done, $(clock "$elapsed") elapsed, about $(clock "$left") left"
                fi
                ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
    if [ "$done_steps" -gt 0 ]; then
        echo "build: $done_steps steps in $(clock $(($(date +%s) - start)))"
    fi
}
status_file=$(mktemp "${TMPDIR:-/tmp}/zelk-build.XXXXXX")
trap 'rm -f "$status_file"' EXIT
export NINJA_STATUS='@@zelk %f %t @@ '
{
    if cmake --build "$build" -j "$jobs" ${1:+--target} "$@" 2>&1; then code=0; else code=$?; fi
    echo "$code" >"$status_file"
} | progress
status=$(cat "$status_file")
exit "${status:-1}"
