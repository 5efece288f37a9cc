#!/bin/sh
# Runs one test program with HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR (XDG_STATE_HOME unset, so the
# state folder lies in HOME) and GoogleTest's temporary folder in a fresh
# temporary folder, so programs running at the same time never share files. A program that lies
# beside the program's factory files (build/bin/config) also gets an application folder of its
# own there: the entries of its folder linked, config/ copied (ZELK_APPLICATION_FOLDER), so that
# no test writes into the files zelkgui reads. tests/support/TestIsolation.cpp does the same for
# a test program run by hand.
set -e
dir=$(mktemp -d "${TMPDIR:-/tmp}/zelktest.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
mkdir -p "$dir/home" "$dir/config" "$dir/tmp"
mkdir -m 700 "$dir/runtime"
unset XDG_STATE_HOME
bin=$(dirname "$1")
if [ -x "$1" ] && [ -d "$bin/config" ] && [ -z "${ZELK_APPLICATION_FOLDER:-}" ]; then
    mkdir "$dir/app"
    for entry in "$bin"/* "$bin"/.[!.]*; do
        [ -e "$entry" ] || continue
        name=$(basename "$entry")
        if [ "$name" = config ]; then
            cp -R "$entry" "$dir/app/config"
        else
            ln -s "$entry" "$dir/app/$name"
        fi
    done
    : >"$dir/app/.zelk-isolated-copy"
    export ZELK_APPLICATION_FOLDER="$dir/app"
fi
HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" TEST_TMPDIR="$dir/tmp/" QT_QPA_PLATFORM=offscreen "$@"
