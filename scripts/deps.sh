#!/bin/sh
# Installs the Debian packages the build and the tests need; only what is missing.
set -e
PACKAGES="
build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev libqt5websockets5-dev libqt5sql5-psql libqt5svg5-dev
libqwt-qt5-dev libopencv-dev liblog4cpp5-dev libboost-dev
libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
liblodepng-dev zlib1g-dev
googletest libgtest-dev libgmock-dev libbenchmark-dev libcgal-dev
socat busybox-static postgresql telnet util-linux iproute2 proj-bin geographiclib-tools
python3-pil python3-numpy python3-scipy python3-pywt python3-mpmath gpsbabel python3-nmea2 rtklib tzdata gdb elfutils libopencv-contrib-dev libjpeg-turbo-progs
qtkeychain-qt5-dev gnome-keyring libsecret-tools dbus libglib2.0-bin
python3-pyftpdlib netcat-openbsd libpq-dev python3-websockets
xvfb xauth ttf-bitstream-vera xdotool x11-utils crudini
"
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
