#!/bin/sh
# scripts/build.sh with cmake as a stand-in that records each call: the targets it is given, and
# the configure run again when a build folder left the tests out for missing packages.
# Usage: build_script_tests.sh <path of build.sh>
set -u
build_sh=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/buildsh.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
mkdir -p "$dir/tree/scripts" "$dir/path"
cp "$build_sh" "$dir/tree/scripts/build.sh"
printf '#!/bin/sh\necho "$*" >>"%s/calls"\nexit 0\n' "$dir" >"$dir/path/cmake"
chmod +x "$dir/path/cmake"

# A build folder as a configure leaves it, with the tests taken in (OFF) or left out (ON).
folder() {
    rm -rf "$dir/build" "$dir/calls"
    : >"$dir/calls"
    if [ -n "$1" ]; then
        mkdir -p "$dir/build"
        : >"$dir/build/build.ninja"
        echo "ZELK_TESTS_LEFT_OUT:INTERNAL=$1" >"$dir/build/CMakeCache.txt"
    fi
}
# CI as the run gives it ($ci; empty: not set, whatever the environment of the test holds).
ci=""
run() {
    PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/build" ZELK_JOBS=2 CI="$ci" sh "$dir/tree/scripts/build.sh" "$@" \
        >"$dir/out" 2>&1 || fail "build.sh $*: exit status $?: $(cat "$dir/out")"
}
expect() {
    calls=$(cat "$dir/calls")
    [ "$calls" = "$2" ] || fail "$1: cmake ran as
$calls
instead of
$2"
}
b="$dir/build"
s="$dir/tree"

folder ""
run
expect "no build folder, all" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
--build $b -j 2"
folder ""
run zelk_run
expect "no build folder, the run's targets" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
--build $b -j 2 --target zelk_run"
folder OFF
run
expect "tests configured, all" "--build $b -j 2"
folder ON
run
expect "tests left out, all: configured again" "-S $s -B $b
--build $b -j 2"
folder ON
run zelk_run kestro
expect "tests left out, the run's targets: not configured again" "--build $b -j 2 --target zelk_run kestro"
ci=true
folder ""
run
expect "no build folder, all, under CI: line tables only" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG
--build $b -j 2"
folder OFF
run
expect "tests configured, all, under CI" "--build $b -j 2"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "build.sh: all cases passed"
