#!/bin/sh
# Installs what is missing (the run's and the tests' packages), checks the library order, builds
# every target and runs every test, each benchmark once among them (ctest label bench); a build
# folder made by scripts/run.sh without the test packages is configured again with them.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Fails early, before the build, on an include that breaks cmake/LibraryOrder.txt
# (ctest runs it again as the library_order test).
python3 "$root/scripts/check_library_order.py" --root "$root"
"$root/scripts/build.sh"
build="${ZELK_BUILD_DIR:-$root/build}"
jobs="${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# The program's own factory files: no test or benchmark may change them.
config="$build/bin/config"
fingerprint() {
    if [ -d "$config" ]; then
        (cd "$config" && find . -type f -print | LC_ALL=C sort | while IFS= read -r f; do
            printf '%s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$f"
        done)
    fi
}
before=$(fingerprint)
status=0
programs=$(cd "$build" && ctest -N | sed -n 's/^Total Tests: //p')
echo "test.sh: running ${programs:-the} test programs, $jobs at a time"
(cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?
after=$(fingerprint)
if [ "$before" != "$after" ]; then
    echo "test.sh: the run changed the program's factory files under $config (- before, + after):" >&2
    listing=$(mktemp)
    printf '%s\n' "$before" >"$listing"
    printf '%s\n' "$after" | diff "$listing" - | grep '^[<>]' | sed 's/^</  -/; s/^>/  +/' >&2 || true
    rm -f "$listing"
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
