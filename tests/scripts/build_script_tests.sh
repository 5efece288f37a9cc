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
# CI and ZELK_DEBUG as the run gives them (empty: not set, whatever the environment of the test holds).
ci=""
debug=""
run() {
    PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/build" ZELK_JOBS=2 CI="$ci" ZELK_DEBUG="$debug" sh "$dir/tree/scripts/build.sh" "$@" \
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
expect "no build folder, all: line tables only" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG
--build $b -j 2"
folder ""
run zelk_run
expect "no build folder, the run's targets: line tables only" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG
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
ci=""
debug=1
folder ""
run zelk_run
expect "no build folder, the run's targets, ZELK_DEBUG=1: full debug information" "-S $s -B $b -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
--build $b -j 2 --target zelk_run"
debug=""

# A failing build fails build.sh with its status, and its compiler output passes through.
folder OFF
printf '#!/bin/sh\necho "$*" >>"%s/calls"\ncase "$*" in --build*) echo "error: broken.cpp"; exit 3 ;; esac\nexit 0\n' "$dir" >"$dir/path/cmake"
PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/build" ZELK_JOBS=2 sh "$dir/tree/scripts/build.sh" >"$dir/out" 2>&1
code=$?
[ "$code" -eq 3 ] || fail "a failing build: exit status $code instead of 3"
grep -q "error: broken.cpp" "$dir/out" || fail "a failing build: its output was not shown: $(cat "$dir/out")"

# Progress: ninja's status lines become lines of steps done, elapsed and left; other lines pass.
folder OFF
printf '#!/bin/sh\ncase "$*" in --build*) echo "@@zelk 0 2 @@ Re-checking globbed directories..."; echo "@@zelk 1 4 @@ [1/4] cc a"; echo "warning: w"; echo "@@zelk 2 4 @@ [2/4] cc b" ;; esac\nexit 0\n' >"$dir/path/cmake"
PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/build" ZELK_JOBS=2 ZELK_PROGRESS_EVERY=0 sh "$dir/tree/scripts/build.sh" \
    >"$dir/out" 2>&1 || fail "progress: exit status $?"
grep -q '^build: 2/4 steps done, [0-9]*s elapsed, about [0-9]*s left$' "$dir/out" \
    || fail "progress: no line of steps done, elapsed and left: $(cat "$dir/out")"
grep -q '^build: 4 steps to run$' "$dir/out" || fail "progress: the steps to run were not told first: $(cat "$dir/out")"
if grep -q '^build: 2 steps to run$' "$dir/out"; then fail "progress: the check of the build files counted as the build"; fi
grep -q '^warning: w$' "$dir/out" || fail "progress: a compiler line was swallowed: $(cat "$dir/out")"
if grep -q '@@zelk' "$dir/out"; then fail "progress: a status line was shown: $(cat "$dir/out")"; fi
grep -q '^build: 2 steps in [0-9]*s$' "$dir/out" || fail "progress: no closing line: $(cat "$dir/out")"

# Nothing to build: the check of the build files and the always-run steps end at once, in one line.
folder OFF
printf '#!/bin/sh\ncase "$*" in --build*) echo "@@zelk 0 7 @@ Re-checking globbed directories..."; echo "@@zelk 1 7 @@ [1/7] a"; echo "@@zelk 2 2 @@ [2/2] b" ;; esac\nexit 0\n' >"$dir/path/cmake"
PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/build" ZELK_JOBS=2 ZELK_PROGRESS_EVERY=15 sh "$dir/tree/scripts/build.sh" \
    >"$dir/out" 2>&1 || fail "nothing to build: exit status $?"
[ "$(wc -l <"$dir/out")" -eq 1 ] && grep -q '^build: 2 steps in [0-9]*s$' "$dir/out" ||
    fail "nothing to build: not one line: $(cat "$dir/out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "build.sh: all cases passed"
