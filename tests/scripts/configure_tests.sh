#!/bin/sh
# A build folder configured as on a machine that has only the run's packages (googletest, Google
# Benchmark and CGAL not found): it configures, says once that the tests and benchmarks are left
# out, holds no target under tests/ or bench/, and still has the run's targets; configured again
# once the packages are found, the same folder takes the tests and benchmarks in.
# Usage: configure_tests.sh <source folder>
set -u
source_dir=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/configure.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
build="$dir/build"
missing="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_CGAL=ON"
# shellcheck disable=SC2086
if ! cmake -S "$source_dir" -B "$build" -G Ninja $missing >"$dir/first.log" 2>&1; then
    fail "configure without the test packages failed: $(tail -20 "$dir/first.log")"
else
    said=$(grep -c "left out" "$dir/first.log")
    [ "$said" -eq 1 ] || fail "the left-out notice was said $said times: $(grep "left out" "$dir/first.log")"
    grep -q "tests and benchmarks are left out" "$dir/first.log" || fail "no notice that the tests are left out"
    grep -q '^ZELK_TESTS_LEFT_OUT:INTERNAL=ON$' "$build/CMakeCache.txt" || fail "the cache does not say the tests are left out"
    ninja -C "$build" -t targets all >"$dir/targets" 2>&1 || fail "ninja lists no targets: $(cat "$dir/targets")"
    grep -E '(^|/)(tests|bench)/' "$dir/targets" | head -3 >"$dir/test_targets"
    [ ! -s "$dir/test_targets" ] || fail "targets of the tests or benchmarks: $(cat "$dir/test_targets")"
    ninja -C "$build" -t commands zelk_run >"$dir/run_commands" 2>&1 || fail "no zelk_run target"
    objects=$(grep -c ' -o [^ ]*\.o ' "$dir/run_commands")
    [ "$objects" -gt 100 ] || fail "zelk_run compiles only $objects objects"
    for program in zelkgui kestro virlo simhead_setup plugins/libtest.so config/fwd_sonar_factorysettings.ini; do
        grep -q "bin/$program" "$dir/run_commands" || fail "zelk_run does not make bin/$program"
    done
fi

# The packages found now: the same folder configures with the tests and benchmarks.
if ! cmake -S "$source_dir" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_CGAL=OFF >"$dir/second.log" 2>&1; then
    fail "configure again failed: $(tail -20 "$dir/second.log")"
else
    grep -q '^ZELK_TESTS_LEFT_OUT:INTERNAL=OFF$' "$build/CMakeCache.txt" || fail "the tests are still left out"
    ! grep -q "left out" "$dir/second.log" || fail "the notice is said again: $(grep "left out" "$dir/second.log")"
    ninja -C "$build" -t targets all >"$dir/targets" 2>&1
    grep -q 'kestro_core_tests' "$dir/targets" || fail "no test program after configuring again"
    grep -q 'kestro_bench' "$dir/targets" || fail "no benchmark after configuring again"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "configure: the tests are left out without their packages and come back with them"
