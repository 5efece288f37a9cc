#!/bin/sh
# Runs one test program with HOME and XDG_CONFIG_HOME in a fresh temporary folder.
set -e
dir=$(mktemp -d "${TMPDIR:-/tmp}/zelktest.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
mkdir -p "$dir/home" "$dir/config"
HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen "$@"
