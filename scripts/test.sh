#!/bin/sh
# Installs what is missing, checks the library order, builds and runs every test.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# Fails early, before the build, on an include that breaks cmake/LibraryOrder.txt
# (ctest runs it again as the library_order test).
python3 "$root/scripts/check_library_order.py" --root "$root"
"$root/scripts/build.sh"
build="${ZELK_BUILD_DIR:-$root/build}"
jobs="${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cd "$build" && ctest --output-on-failure -j "$jobs"
