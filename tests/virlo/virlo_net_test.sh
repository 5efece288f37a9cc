#!/bin/sh
# Checks virlo's answers to the discovery probe with socat, inside a private network namespace.
# Usage: virlo_net_test.sh <virlo binary>
set -e
if ! unshare -rn true 2>/dev/null; then
    echo "unshare -rn is not available here" >&2
    exit 1
fi
exec unshare -rn sh -s "$1" <<'INNER'
set -u
VIRLO=$1
ip link set lo up
work=$(mktemp -d)
passed=0
failed=0
check() {  # check <description> <expected> <actual>
    if [ "$2" = "$3" ]; then
        echo "ok   $1"; passed=$((passed + 1))
    else
        echo "FAIL $1: expected '$2', got '$3'"; failed=$((failed + 1))
    fi
}
wait_bound() {  # waits until UDP port 7000 (0x1B58) is bound, bounded number of looks
    i=0
    while [ $i -lt 5000 ]; do
        grep -q ':1B58 ' /proc/net/udp && return 0
        i=$((i + 1))
    done
    return 1
}
probe() {  # probe <text> <seconds to wait for a reply>: sends from UDP port 45454, prints the reply
    wait_bound
    printf '%s' "$1" | socat -t "$2" - UDP4:127.0.0.1:7000,sourceport=45454
}

# Default reply, three polls: answered, prefix only not answered, answered; then status 0.
"$VIRLO" -R 3 > "$work/out1" &
pid=$!
check "probe answered with the forward-looking XML" "<zelk><partno>62801-x</partno></zelk>" \
    "$(probe '[zelkgui] detect sonar and more' 2)"
check "a shorter text is not answered" "" "$(probe '[zelkgui] detect' 1)"
check "third poll answered" "<zelk><partno>62801-x</partno></zelk>" "$(probe '[zelkgui] detect sonar' 2)"
wait $pid
check "three polls end with status 0" "0" "$?"

# Bathy default.
"$VIRLO" -b > "$work/out2" &
pid=$!
check "-b replies with the bathymetric XML" "<zelk><partno>62810-x</partno></zelk>" \
    "$(probe '[zelkgui] detect sonar' 2)"
wait $pid
check "-b prints its notice" "Posing as a bathy sonar" "$(head -n 1 "$work/out2")"

# Reply from a file: the first line, line break included; an empty expected text answers all.
printf 'first line\nsecond line\n' > "$work/reply.txt"
"$VIRLO" -e '' -f "$work/reply.txt" > "$work/out3" &
pid=$!
probe 'anything' 2 > "$work/got3"
wait $pid
check "reply file's first line with its line break" "$(printf 'first line\nX')" "$(cat "$work/got3"; printf X)"

# An unreadable reply file ends with status 0 before listening.
"$VIRLO" -f "$work/missing" 2> "$work/err4"
check "missing reply file: status 0" "0" "$?"
check "missing reply file: message" "Could not open file $work/missing for reply" "$(cat "$work/err4")"

# A long reply is capped at 2047 characters.
long=$(head -c 3000 /dev/zero | tr '\0' 'a')
"$VIRLO" -r "$long" > /dev/null &
pid=$!
check "reply capped at 2047 bytes" "2047" "$(probe '[zelkgui] detect sonar' 2 | wc -c | tr -d ' ')"
wait $pid

"$VIRLO" -h > "$work/usage" || status=$?
check "-h ends with status 1" "1" "${status:-0}"
check "usage first line" "Usage: $VIRLO [OPTIONS] " "$(head -n 1 "$work/usage")"

rm -rf "$work"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
INNER
