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
# estimate of the time left. A build that ends before its first progress line prints one line.
#
# The estimate weighs each step still to run by its own cost: what it took in an earlier build
# (ninja's log, scaled by how the steps done so far compare with their earlier cost), else the
# mean cost of the steps of its kind this build has done so far; the cost left is divided by the
# rate this build works at (cost done per second elapsed).
clock() {
    s=$1
    if [ "$s" -ge 60 ]; then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}
work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
earlier="$work/earlier"
: >"$earlier"
[ -f "$build/.ninja_log" ] && cp "$build/.ninja_log" "$earlier"
# The steps still to run, as a dry run names them (a description ending in the step's output). The
# dry run reads copies of ninja's logs (its own build folder) and a manifest that only includes
# build.ninja, so it neither touches the running build's logs nor stops at the check of the build
# files, which a dry run always sees as due. A dry run still reads and removes the depfile of each
# step it passes: -d keepdepfile keeps it from removing one that a running compile has just
# written, before ccache and ninja read it.
steps_left() {
    command -v ninja >/dev/null 2>&1 && [ -f "$build/build.ninja" ] || return 0
    mkdir -p "$work/dry"
    cp "$build/.ninja_log" "$work/dry/.ninja_log" 2>/dev/null || :
    cp "$build/.ninja_deps" "$work/dry/.ninja_deps" 2>/dev/null || :
    printf 'builddir = %s\ninclude build.ninja\n' "$work/dry" >"$work/dry.ninja"
    NINJA_STATUS='' ninja -d keepdepfile -C "$build" -f "$work/dry.ninja" -n "$@" 2>/dev/null | grep -v '^ninja: ' || :
}
# The seconds left, or nothing when the logs give no cost yet.
cost_left() {
    elapsed=$1
    shift
    log=/dev/null
    [ -f "$build/.ninja_log" ] && log="$build/.ninja_log"
    steps_left "$@" >"$work/left"
    [ -s "$work/left" ] || return 0
    touch "$work/kinds"
    awk -v elapsed="$elapsed" -v kinds="$work/kinds" -F '\t' '
        # A step'"'"'s kind: its description without the output, a compile told by its file name
        # without digits (a unity group of many sources, a single source, the moc sources).
        function kind(line,    w, n, k, i, base) {
            n = split(line, w, " ")
            k = w[1]
            for (i = 2; i < n; i++) k = k " " w[i]
            if (w[1] == "Building") {
                base = w[n]
                sub(/.*\//, "", base)
                gsub(/[0-9]+/, "", base)
                k = k " " base
            }
            return k
        }
        FILENAME == ARGV[1] {
            if (NF >= 2) kindOf[$1] = $2
            next
        }
        FILENAME == ARGV[2] {
            if ($0 ~ /^#/ || NF < 4) next
            before[$4] = $2 - $1
            old[$0] = 1
            next
        }
        FILENAME == ARGV[3] {
            n = split($0, w, " ")
            if (n == 0) next
            left[++steps] = w[n]
            leftKind[steps] = kind($0)
            if (!(w[n] in kindOf)) {
                kindOf[w[n]] = leftKind[steps]
                print w[n] "\t" leftKind[steps] >>kinds
            }
            next
        }
        FILENAME == ARGV[4] {
            # The lines this build added (ninja appends one per output as a step ends); a step
            # with several outputs is counted once.
            if ($0 ~ /^#/ || NF < 4 || ($0 in old)) next
            edge = $1 " " $2 " " $5
            if (edge in seen) next
            seen[edge] = 1
            spent += $2 - $1
            count++
            # How much dearer the steps are now than in the earlier build (the load of the machine).
            if ($4 in before) {
                now += $2 - $1
                then += before[$4]
            }
            if ($4 in kindOf) {
                kindSpent[kindOf[$4]] += $2 - $1
                kindCount[kindOf[$4]]++
            }
            next
        }
        END {
            if (spent <= 0 || elapsed <= 0) exit
            # A kind none of whose steps has ended yet costs as the steps done so far.
            scale = then > 0 ? now / then : 1
            for (i = 1; i <= steps; i++) {
                if (left[i] in before) total += before[left[i]] * scale
                else if (leftKind[i] in kindCount) total += kindSpent[leftKind[i]] / kindCount[leftKind[i]]
                else total += spent / count
            }
            printf "%d\n", total * elapsed / spent + 0.5
        }' "$work/kinds" "$earlier" "$work/left" "$log" 2>/dev/null
}
progress() {
    start=$(date +%s)
    last=$start
    done_steps=0
    steps=0
    announced=0
    announce() {
        if [ "$announced" -eq 0 ] && [ "$steps" -gt 0 ]; then
            announced=1
            echo "build: $steps steps to run$targets"
        fi
    }
    while IFS= read -r line; do
        case "$line" in
            *"@@ Re-checking globbed directories"* | *"@@ Re-running CMake"*) ;;
            "@@zelk "*)
                rest=${line#@@zelk }
                done_steps=${rest%% *}
                rest=${rest#* }
                steps=${rest%% *}
                now=$(date +%s)
                if [ $((now - last)) -ge "${ZELK_PROGRESS_EVERY:-15}" ] && [ "$done_steps" -gt 0 ]; then
                    announce
                    last=$now
                    elapsed=$((now - start))
                    left=$(cost_left "$elapsed" "$@")
                    [ -n "$left" ] || left=$((elapsed * (steps - done_steps) / done_steps))
                    echo "build: $done_steps/$steps steps done, $(clock "$elapsed") elapsed, about $(clock "$left") left"
                fi
                ;;
            *)
                announce
                printf '%s\n' "$line"
                ;;
        esac
    done
    if [ "$done_steps" -gt 0 ]; then
        echo "build: $done_steps steps in $(clock $(($(date +%s) - start)))"
    elif [ "$announced" -eq 0 ]; then
        echo "build: nothing to build$targets"
    fi
}
# The kinds of the steps to run, known before the first of them ends.
cost_left 0 "$@" >/dev/null
status_file="$work/status"
export NINJA_STATUS='@@zelk %f %t @@ '
{
    if cmake --build "$build" -j "$jobs" ${1:+--target} "$@" 2>&1; then code=0; else code=$?; fi
    echo "$code" >"$status_file"
} | progress "$@"
status=$(cat "$status_file")
exit "${status:-1}"
