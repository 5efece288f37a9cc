#!/bin/sh
# Compares the dynamic symbols that libScatterInterp defines with ScatterInterp/exports.txt.
#   check_exports.sh LIBRARY LIST            fails on a missing, extra or mistyped export
#   check_exports.sh --selftest LIBRARY LIST  shows that drifted lists are caught
set -u
if [ "$1" = "--selftest" ]; then
    lib=$2 list=$3
    tmp=$(mktemp -d) || exit 1
    trap 'rm -rf "$tmp"' EXIT
    built=$(grep -v '^#' "$list" | grep -v '^~ ' | grep .)
    first=$(printf '%s\n' "$built" | grep 'int&' | head -n 1)
    # a built routine dropped from the list, one with a parameter type changed, a marked one
    grep -vxF "$first" "$list" > "$tmp/missing"
    sed "s/^$(printf '%s' "$first" | sed 's/[][\.*^$/]/\\&/g')\$/$(printf '%s' "$first" | sed 's/int&/int/' | sed 's/[&/\]/\\&/g')/" "$list" > "$tmp/mistyped"
    { cat "$list"; echo "r8vec_not_a_routine(int, double*)"; } > "$tmp/absent"
    sed "s/^\\(r8tris2(.*\\)\$/~ \\1/" "$list" > "$tmp/marked"
    status=0
    for case in missing mistyped absent marked; do
        if "$0" "$lib" "$tmp/$case" > "$tmp/out" 2>&1; then
            echo "selftest: the check passed a list with a $case entry"
            status=1
        fi
    done
    [ "$status" -eq 0 ] && echo "selftest: all drifted lists were refused"
    exit "$status"
fi
lib=$1 list=$2
[ -r "$lib" ] || { echo "cannot read library $lib"; exit 1; }
[ -r "$list" ] || { echo "cannot read list $list"; exit 1; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
nm -DC --defined-only "$lib" > "$tmp/nm" || { echo "nm failed on $lib"; exit 1; }
sed -E 's/^[0-9a-fA-F]* +[A-Za-z] +//' "$tmp/nm" |
    sed 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g' |
    LC_ALL=C sort > "$tmp/actual"
grep -v '^#' "$list" | grep -v '^~ ' | grep . | LC_ALL=C sort > "$tmp/built"
grep '^~ ' "$list" | sed 's/^~ //' | LC_ALL=C sort > "$tmp/unbuilt"
status=0
dupes=$(cat "$tmp/built" "$tmp/unbuilt" | LC_ALL=C sort | uniq -d)
if [ -n "$dupes" ]; then
    echo "listed twice:"; printf '  %s\n' "$dupes"; status=1
fi
missing=$(LC_ALL=C comm -23 "$tmp/built" "$tmp/actual")
if [ -n "$missing" ]; then
    echo "listed but not exported:"; printf '%s\n' "$missing" | sed 's/^/  /'; status=1
fi
extra=$(LC_ALL=C comm -13 "$tmp/built" "$tmp/actual")
if [ -n "$extra" ]; then
    echo "exported but not listed as built:"
    printf '%s\n' "$extra" | while IFS= read -r s; do
        if grep -qxF "$s" "$tmp/unbuilt"; then echo "  $s   (still marked unbuilt)"; else echo "  $s"; fi
    done
    status=1
fi
[ "$status" -eq 0 ] && echo "$(wc -l < "$tmp/built") exports match, $(wc -l < "$tmp/unbuilt") not built yet"
exit "$status"
