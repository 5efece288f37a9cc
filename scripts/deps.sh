#!/bin/sh
# Installs the Debian packages the build, the run and the tests need; only what is missing.
#
#   scripts/deps.sh [--run] [--list]
#
# --run:  only what building and running the programs needs (scripts/run.sh); without it, also
#         what the tests and benchmarks need (scripts/test.sh, CI).
# --list: print the chosen packages, one a line, and install nothing.
set -e

# Building the programs, and what they use when they run: the Qt plug-ins (platforms, SQL
# driver), the credential store's client library (qtkeychain), the window's fonts, xdpyinfo
# (run.sh asks whether the display is reachable), unshare and ip (run.sh's private network),
# the time zone data.
RUN_PACKAGES="
build-essential cmake ninja-build ccache pkg-config
qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5websockets5-dev libqt5sql5-psql libqt5svg5-dev
libqwt-qt5-dev libopencv-dev liblog4cpp5-dev libboost-dev
libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
liblodepng-dev zlib1g-dev qtkeychain-qt5-dev
util-linux iproute2 tzdata ttf-bitstream-vera x11-utils
"
# In addition for the tests and benchmarks: the test and benchmark libraries, the sanitizer and
# fuzzer runtime, the peers the tests run against (database, keyring, telnet, serial ports, FTP,
# WebSocket, GNSS and geodesy references, video probes, a virtual display and the X client library
# the window benchmark looks with) and the python modules of the test readers.
TEST_PACKAGES="
googletest libgtest-dev libgmock-dev libbenchmark-dev libcgal-dev clang libclang-rt-14-dev libopencv-contrib-dev
ffmpeg socat busybox-static postgresql libpq-dev telnet proj-bin geographiclib-tools gpsbabel rtklib
python3-pil python3-numpy python3-scipy python3-pywt python3-mpmath python3-nmea2 python3-pyftpdlib
python3-websockets libjpeg-turbo-progs gdb elfutils
gnome-keyring libsecret-tools dbus libglib2.0-bin netcat-openbsd
xvfb xauth xdotool crudini libxcb1-dev
"

set_name=all
list=0
for argument in "$@"; do
    case "$argument" in
        --run) set_name=run ;;
        --list) list=1 ;;
        *)
            echo "deps.sh: unknown argument '$argument' (use --run and/or --list)" >&2
            exit 2
            ;;
    esac
done
PACKAGES="$RUN_PACKAGES"
[ "$set_name" = run ] || PACKAGES="$RUN_PACKAGES $TEST_PACKAGES"

if [ "$list" -eq 1 ]; then
    for p in $PACKAGES; do echo "$p"; done
    exit 0
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq || true
    $SUDO apt-get install -y --no-install-recommends $missing
fi
