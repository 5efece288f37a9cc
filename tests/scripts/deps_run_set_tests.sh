#!/bin/sh
# What scripts/deps.sh --run installs is enough to run the programs, and names no test peer:
# every shared library the four programs, the default plug-in and the Qt plug-ins they load
# resolve to, and every tool run.sh calls, belongs to an installed package that the run set
# depends on (dpkg-query, apt-cache). Usage: deps_run_set_tests.sh <deps.sh> <build bin folder>
set -u
deps_sh=$1
bin=$(cd "$2" && pwd)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
run_set=$(sh "$deps_sh" --run --list)
all_set=$(sh "$deps_sh" --list)

# The run set names no test peer, and the full set holds it, each package once.
for p in $run_set; do
    case "$p" in
    postgresql* | gnome-keyring | rtklib | gpsbabel | googletest | libgtest* | libgmock* | libbenchmark* | libcgal*)
        fail "the run set names $p" ;;
    esac
    echo "$all_set" | grep -qx "$p" || fail "the full set lacks $p of the run set"
done
dups=$(echo "$all_set" | sort | uniq -d)
[ -z "$dups" ] || fail "packages listed twice: $dups"

# The installed packages the run set pulls in (its dependency closure).
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $run_set 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u)
[ -n "$closure" ] || fail "apt-cache gave no dependencies of the run set"
for p in $run_set; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fail "$p is not installed"
done

# Every file of those packages; a file counts as theirs under either spelling of merged /usr.
files=$(dpkg-query -L $closure 2>/dev/null | sort -u)
check_file() {
    for path in "$1" "$(readlink -f "$1")"; do
        for spelling in "$path" "/usr$path" "${path#/usr}"; do
            echo "$files" | grep -qxF "$spelling" && return
        done
    done
    p=$(dpkg-query -S "$(readlink -f "$1")" 2>/dev/null | head -1 | cut -d: -f1)
    fail "$1 ($2) comes from ${p:-no package}, which the run set does not pull in"
}
in_closure() { echo "$closure" | grep -qx "$1"; }

plugins=/usr/lib/x86_64-linux-gnu/qt5/plugins
command -v qtpaths >/dev/null 2>&1 && plugins=$(qtpaths --plugin-dir 2>/dev/null || echo "$plugins")
checked=0
listing=$(mktemp "${TMPDIR:-/tmp}/runset.XXXXXX")
for object in "$bin/zelkgui" "$bin/kestro" "$bin/virlo" "$bin/simhead_setup" "$bin/plugins/libtest.so" \
    "$plugins/platforms/libqxcb.so" "$plugins/platforms/libqoffscreen.so" \
    "$plugins/xcbglintegrations/libqxcb-glx-integration.so" "$plugins/sqldrivers/libqsqlpsql.so" \
    "$plugins/imageformats/libqsvg.so" "$plugins/iconengines/libqsvgicon.so"; do
    if [ ! -e "$object" ]; then
        fail "$object is missing"
        continue
    fi
    case "$object" in "$bin"/*) ;; *) check_file "$object" "Qt plug-in" ;; esac
    libraries=$(ldd "$object" 2>&1)
    echo "$libraries" | grep -q "not found" && fail "$object: $(echo "$libraries" | grep "not found")"
    for lib in $(echo "$libraries" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
        case "$lib" in "$bin"/*) continue ;; esac
        echo "$lib $(basename "$object")" >>"$listing"
    done
done
# Each library once.
for lib in $(cut -d' ' -f1 "$listing" | sort -u); do
    check_file "$lib" "$(grep -m1 "^$lib " "$listing" | cut -d' ' -f2)"
    checked=$((checked + 1))
done
rm -f "$listing"
[ "$checked" -gt 50 ] || fail "only $checked libraries were checked"

# The tools run.sh calls, and the window's font.
for tool in unshare ip xdpyinfo; do
    path=$(command -v "$tool") || { fail "$tool is not installed"; continue; }
    check_file "$path" "run.sh"
done
in_closure ttf-bitstream-vera || fail "the window's font is not in the run set"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "deps.sh --run: $checked libraries of the run's programs and plug-ins come from the run set"
