#!/bin/sh
# Runs a test program in a D-Bus session of its own with a fresh, unlocked keyring
# (gnome-keyring over the Secret Service). Call it through run_isolated.sh so the
# keyring lands in a temporary HOME. The program starts once the Secret Service owns its
# name on the bus (the daemon forks and returns before that on a loaded machine).
set -e
exec dbus-run-session -- sh -c \
    'printf "%s" "throwaway-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
     gdbus wait --session --timeout 30 org.freedesktop.secrets && exec "$@"' \
    sh "$@"
