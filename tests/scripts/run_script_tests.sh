#!/bin/sh
# scripts/run.sh in a scratch tree: deps.sh and build.sh are stubs, ctest and the programs are
# stand-ins that record that they ran. Usage: run_script_tests.sh <path of run.sh>
set -u
run_sh=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/runsh.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

setup() {
    rm -rf "$dir/tree" "$dir/path" "$dir/ran"
    mkdir -p "$dir/tree/scripts" "$dir/tree/build/bin" "$dir/path" "$dir/ran"
    cp "$run_sh" "$dir/tree/scripts/run.sh"
    for stub in deps.sh build.sh; do
        printf '#!/bin/sh\nexit 0\n' >"$dir/tree/scripts/$stub"
        chmod +x "$dir/tree/scripts/$stub"
    done
    printf '#!/bin/sh\ntouch "%s/ctest"\nexit 0\n' "$dir/ran" >"$dir/path/ctest"
    chmod +x "$dir/path/ctest"
}
# A stand-in program that records its run and exits with the given status.
program() {
    printf '#!/bin/sh\ntouch "%s/%s"\nexit %s\n' "$dir/ran" "$1" "$2" >"$dir/tree/build/bin/$1"
    chmod +x "$dir/tree/build/bin/$1"
}
run() {
    PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/tree/build" sh "$dir/tree/scripts/run.sh" >"$dir/out" 2>"$dir/err"
    status=$?
}

# No simulated head built: the job cannot run. Said so, non-zero, and nothing else runs instead.
setup
run
[ "$status" -ne 0 ] || fail "without kestro: exit status 0"
grep -q "kestro" "$dir/err" || fail "without kestro: no message naming kestro on stderr: $(cat "$dir/err")"
[ ! -e "$dir/ran/ctest" ] || fail "without kestro: the tests were run instead"

# The head runs and ends normally: success.
setup
program kestro 0
program virlo 0
run
[ "$status" -eq 0 ] || fail "kestro ending normally: exit status $status: $(cat "$dir/err")"
[ -e "$dir/ran/kestro" ] || fail "kestro was not started"

# The head fails (for example its ports are taken): the failure reaches the caller.
setup
program kestro 3
program virlo 0
run
[ "$status" -ne 0 ] || fail "kestro failing: exit status 0"
grep -q "kestro" "$dir/err" || fail "kestro failing: no message on stderr"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "run.sh: all cases passed"
