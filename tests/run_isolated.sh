#!/bin/sh
# Runs one test program with HOME, XDG_CONFIG_HOME and GoogleTest's temporary folder in a fresh
# temporary folder, so programs running at the same time never share files.
set -e
dir=$(mktemp -d "${TMPDIR:-/tmp}/zelktest.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
mkdir -p "$dir/home" "$dir/config" "$dir/tmp"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" TEST_TMPDIR="$dir/tmp/" QT_QPA_PLATFORM=offscreen "$@"
