#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix (made by prefix.sh) and with a private HOME whose ALSA configuration
# sends every sound to the null device, or into the file WAVE_CAPTURE names.
# The null device takes sound as fast as it comes; the capture goes through
# WAVE_PACER (wavepace of the Linux build) at the stream's real rate
# (WAVE_RATE bytes per second), so the program sees its device play at the
# pace of a sound card.
#   wine.sh BUILD PROGRAM.exe ARGS...
set -euo pipefail
build=$(realpath "$1")
shift
export WINEPREFIX=$build/wine/prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
home=$build/wine/home
mkdir -p "$home"
if [ -n "${WAVE_CAPTURE:-}" ]; then
  cat >"$home/.asoundrc" <<ALSA
pcm.!default { type file slave.pcm "null" file "|'$WAVE_PACER' '$WAVE_CAPTURE' ${WAVE_RATE:-192000}" format "raw" }
ALSA
else
  printf 'pcm.!default { type null }\n' >"$home/.asoundrc"
fi
export HOME=$home
[ -d "$WINEPREFIX" ] || { echo "no Wine prefix in $WINEPREFIX (tests/windows/prefix.sh makes it)" >&2; exit 1; }
exec wine "$@"
