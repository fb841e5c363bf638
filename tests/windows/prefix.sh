#!/usr/bin/env bash
# Makes a fresh Wine prefix for the Windows tests of one build (once per test
# run; the tests share it): BUILD/wine/prefix.
#   prefix.sh BUILD
set -euo pipefail
build=$(realpath "$1")
export WINEPREFIX=$build/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export HOME=$build/wine/home
rm -rf "$WINEPREFIX"
mkdir -p "$HOME" "$(dirname "$WINEPREFIX")"
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
start=$(date +%s.%N)
wineboot -i >"$build/wine/wineboot.log" 2>&1 || { echo "FAIL: wineboot could not make $WINEPREFIX"; cat "$build/wine/wineboot.log"; exit 1; }
wineserver -w
echo "Wine prefix $WINEPREFIX made in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
