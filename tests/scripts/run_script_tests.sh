#!/bin/sh
# scripts/run.sh in a scratch tree: deps.sh and build.sh are stubs, ctest and the programs are
# stand-ins that record that they ran (and with what). Usage: run_script_tests.sh <path of run.sh>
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
        printf '#!/bin/sh\necho "$@" >"%s/%s"\nexit 0\n' "$dir/ran" "$stub" >"$dir/tree/scripts/$stub"
        chmod +x "$dir/tree/scripts/$stub"
    done
    printf '#!/bin/sh\ntouch "%s/ctest"\nexit 0\n' "$dir/ran" >"$dir/path/ctest"
    chmod +x "$dir/path/ctest"
}
# A stand-in program that records its arguments and exits with the given status. zelkgui's runs
# while the heads are up: it ends only once both servers have begun (on a loaded machine the one
# started last may not yet have run its first line).
program() {
    wait_heads=
    [ "$1" = zelkgui ] &&
        wait_heads=$(printf 'i=0\nuntil { [ -s "%s/kestro" ] && [ -s "%s/virlo" ]; } || [ "$i" -ge 200 ]; do\n    i=$((i + 1))\n    sleep 0.05\ndone\n' "$dir/ran" "$dir/ran")
    printf '#!/bin/sh\n%s\necho "$@" >"%s/%s"\nexit %s\n' "$wait_heads" "$dir/ran" "$1" "$2" >"$dir/tree/build/bin/$1"
    chmod +x "$dir/tree/build/bin/$1"
}
# A stand-in server: says it is up, records its process id, and runs until it is stopped.
server() {
    printf '#!/bin/sh\necho "$@" >"%s/%s.args"\necho $$ >"%s/%s"\necho "Starting periodic household process"\nexec sleep 60\n' \
        "$dir/ran" "$1" "$dir/ran" "$1" >"$dir/tree/build/bin/$1"
    chmod +x "$dir/tree/build/bin/$1"
}
all_programs() {
    server kestro
    server virlo
    printf '#!/bin/sh\necho "$@" >"%s/simhead_setup"\necho 62810-x_Simulator\n' "$dir/ran" \
        >"$dir/tree/build/bin/simhead_setup"
    chmod +x "$dir/tree/build/bin/simhead_setup"
    program zelkgui 0
}
run() {
    PATH="$dir/path:$PATH" ZELK_BUILD_DIR="$dir/tree/build" sh "$dir/tree/scripts/run.sh" "$@" >"$dir/out" 2>"$dir/err"
    status=$?
}

# Without user namespaces: said so, exit 1, nothing started.
setup
all_programs
printf '#!/bin/sh\nexit 1\n' >"$dir/path/unshare"
chmod +x "$dir/path/unshare"
run
[ "$status" -eq 1 ] || fail "without unshare: exit status $status"
grep -q "unshare -rn" "$dir/err" || fail "without unshare: no message: $(cat "$dir/err")"
[ ! -e "$dir/ran/kestro" ] && [ ! -e "$dir/ran/zelkgui" ] || fail "without unshare: a program ran"

if ! unshare -rn true >/dev/null 2>&1; then
    echo "run.sh: no user namespaces here; only the case without them was checked"
    [ "$failures" -eq 0 ] || exit 1
    exit 0
fi

# No simulated head built: the job cannot run. Said so, non-zero, and nothing else runs instead.
setup
all_programs
rm "$dir/tree/build/bin/kestro"
run
[ "$status" -ne 0 ] || fail "without kestro: exit status 0"
grep -q "kestro" "$dir/err" || fail "without kestro: no message naming kestro on stderr: $(cat "$dir/err")"
[ ! -e "$dir/ran/ctest" ] || fail "without kestro: the tests were run instead"
[ ! -e "$dir/ran/zelkgui" ] || fail "without kestro: zelkgui ran"

# The head fails at start-up (for example its ports are taken): the failure reaches the caller.
setup
all_programs
program kestro 3
run
[ "$status" -ne 0 ] || fail "kestro failing: exit status 0"
grep -q "kestro" "$dir/err" || fail "kestro failing: no message on stderr"
[ ! -e "$dir/ran/zelkgui" ] || fail "kestro failing: zelkgui ran"

# Without a display: the head's data stored, zelkgui headless on it with the caller's arguments,
# its status returned, and the head stopped after it.
setup
all_programs
program zelkgui 4
DISPLAY= WAYLAND_DISPLAY= run --skip-build -extra
[ "$status" -eq 4 ] || fail "headless: zelkgui's status not returned: $status: $(cat "$dir/err")"
grep -q "headless" "$dir/out" || fail "headless: not said: $(cat "$dir/out")"
[ "$(cat "$dir/ran/zelkgui" 2>/dev/null)" = "-headless settings_sonarid_62810-x_Simulator.ini -extra" ] ||
    fail "headless: zelkgui ran with: $(cat "$dir/ran/zelkgui" 2>/dev/null)"
case "$(cat "$dir/ran/simhead_setup" 2>/dev/null)" in
127.0.0.1\ 62810-x\ Simulator*) ;;
*) fail "the head's data were stored with: $(cat "$dir/ran/simhead_setup" 2>/dev/null)" ;;
esac
for head in kestro virlo; do
    pid=$(cat "$dir/ran/$head" 2>/dev/null)
    [ -n "$pid" ] || { fail "$head was not started"; continue; }
    ! kill -0 "$pid" 2>/dev/null || { fail "$head still runs after zelkgui ended"; kill "$pid"; }
done

# A recording opened at start-up: the head is stored but not remembered for connecting.
setup
all_programs
DISPLAY= WAYLAND_DISPLAY= run --skip-build -OpenRecording /some/session
case "$(cat "$dir/ran/simhead_setup" 2>/dev/null)" in
--not-remembered\ 127.0.0.1*) ;;
*) fail "-OpenRecording: the head's data were stored with: $(cat "$dir/ran/simhead_setup" 2>/dev/null)" ;;
esac

# A build by run.sh: the run's packages and the run's targets only.
setup
all_programs
DISPLAY= WAYLAND_DISPLAY= run
[ "$status" -eq 0 ] || fail "with build: exit status $status: $(cat "$dir/err")"
[ "$(cat "$dir/ran/deps.sh" 2>/dev/null)" = "--run" ] ||
    fail "deps.sh ran with: '$(cat "$dir/ran/deps.sh" 2>/dev/null)'"
[ "$(cat "$dir/ran/build.sh" 2>/dev/null)" = "zelk_run" ] ||
    fail "build.sh ran with: '$(cat "$dir/ran/build.sh" 2>/dev/null)'"
grep -qx "Starting the simulated head and the console mode" "$dir/out" ||
    fail "with build, no display: the start was not told as the console mode's: $(cat "$dir/out")"
if grep -q "and the window" "$dir/out"; then fail "with build, no display: a window was announced"; fi

# The head's model: --forward-looking and --head reach virlo, kestro and the stored data alike;
# run.sh's own options come in any order before zelkgui's.
for case in "--forward-looking --skip-build|62801-1-b|" "--skip-build --head 62820-1-c -extra|62820-1-c|-extra" \
    "--skip-build|62810-x|"; do
    options=${case%%|*}
    rest=${case#*|}
    partno=${rest%%|*}
    extra=${rest#*|}
    setup
    all_programs
    # shellcheck disable=SC2086
    DISPLAY= WAYLAND_DISPLAY= run $options
    [ "$status" -eq 0 ] || fail "$options: exit status $status: $(cat "$dir/err")"
    case " $(cat "$dir/ran/kestro.args" 2>/dev/null) " in
    *" -N $partno "*) ;;
    *) fail "$options: kestro ran with: $(cat "$dir/ran/kestro.args" 2>/dev/null)" ;;
    esac
    grep -q "<partno>$partno</partno>" "$dir/ran/virlo.args" 2>/dev/null ||
        fail "$options: virlo ran with: $(cat "$dir/ran/virlo.args" 2>/dev/null)"
    case "$(cat "$dir/ran/simhead_setup" 2>/dev/null)" in
    "127.0.0.1 $partno Simulator"*) ;;
    *) fail "$options: the head's data were stored with: $(cat "$dir/ran/simhead_setup" 2>/dev/null)" ;;
    esac
    [ "$(cat "$dir/ran/zelkgui" 2>/dev/null)" = "-headless settings_sonarid_62810-x_Simulator.ini${extra:+ $extra}" ] ||
        fail "$options: zelkgui ran with: $(cat "$dir/ran/zelkgui" 2>/dev/null)"
done

# A part number that is none, or --head without one: said so, exit 2, nothing built or started.
for options in "--head" "--head 6280" "--head 62801-1;b" "--head ../62801" "--forward-looking --head x62801"; do
    setup
    all_programs
    # shellcheck disable=SC2086
    DISPLAY= WAYLAND_DISPLAY= run $options
    [ "$status" -eq 2 ] || fail "$options: exit status $status"
    grep -q "part number" "$dir/err" || fail "$options: no message: $(cat "$dir/err")"
    [ -z "$(ls "$dir/ran")" ] || fail "$options: ran: $(ls "$dir/ran")"
done

# A part number outside the model table (simhead_setup refuses it): no head is started.
setup
all_programs
printf '#!/bin/sh\necho "simhead_setup: 99999 is no part number of the model table" >&2\nexit 1\n' \
    >"$dir/tree/build/bin/simhead_setup"
DISPLAY= WAYLAND_DISPLAY= run --skip-build --head 99999
[ "$status" -ne 0 ] || fail "unknown model: exit status 0"
grep -q "model table" "$dir/err" || fail "unknown model: no message: $(cat "$dir/err")"
[ ! -e "$dir/ran/kestro" ] && [ ! -e "$dir/ran/virlo" ] && [ ! -e "$dir/ran/zelkgui" ] ||
    fail "unknown model: a program ran: $(ls "$dir/ran")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "run.sh: all cases passed"
