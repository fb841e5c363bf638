#!/usr/bin/env bash
# Runs a command with a sound device that plays into nothing: a private
# PulseAudio daemon with one null sink, reached through PULSE_SERVER, so that
# a browser on a machine without sound hardware still gets an output whose
# clock runs in real time. The daemon and its folder go when the command ends.
#   null_sink.sh COMMAND [ARG...]
set -uo pipefail
if ! command -v pulseaudio >/dev/null; then
  echo "null_sink.sh: pulseaudio is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/divizev-pulse-XXXXXX")
socket=$home/native
HOME=$home XDG_RUNTIME_DIR=$home pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --disable-shm=yes --log-level=error \
  -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
  -L "module-null-sink sink_name=divizev rate=48000" &
daemon=$!
cleanup() {
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "null_sink.sh: pulseaudio did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -S "$socket" ]; then
  echo "null_sink.sh: pulseaudio made no socket at $socket within 5 s" >&2
  exit 1
fi
PULSE_SERVER=unix:$socket "$@"
