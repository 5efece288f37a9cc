#!/bin/sh
# Runs a test program in a D-Bus session of its own with a fresh, unlocked keyring
# (gnome-keyring over the Secret Service). Call it through run_isolated.sh so the
# keyring lands in a temporary HOME.
set -e
exec dbus-run-session -- sh -c \
    'printf "%s" "throwaway-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    sh "$@"
