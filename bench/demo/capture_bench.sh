#!/usr/bin/env bash
# Capture speed: frames per second of `divizev --capture` to .mp4 and .mkv at
# 640x480 and 1920x1080, against the demo's own frame rate at the same size
# over the same frames (frame_bench's show scene on a private Xvfb screen:
# the first SECONDS of the show at 60 frames a second, drawn as fast as it
# can). The capture draws off-screen; its rate counts from the first frame to
# the finished file.
#   bench/demo/capture_bench.sh [BUILD_DIR] [SECONDS] [--whole]
# SECONDS of demo per capture (default 8); --whole also times the whole
# default length at 1920x1080 to .mp4 (several minutes).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
seconds=${2:-8}
whole=${3:-}
for exe in divizev bench/demo/frame_bench; do
  [ -x "$build/$exe" ] || { echo "build $build first (targets divizev and frame_bench)"; exit 1; }
done
tmp=$(mktemp -d)
Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp -noreset 6>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
display=:$(head -n1 "$tmp/display")
cd "$build"

# "divizev: wrote F: N frames, S s, in T s (R fps after start-up)" -> R
capture_fps() {
  DISPLAY= ./divizev --capture "$tmp/bench.$1" --size "$2" --seconds "$seconds" 2>&1 >/dev/null |
    sed -n 's/.*(\([0-9.]*\) fps after start-up)$/\1/p'
}

printf '%-10s %12s %18s %18s\n' size "plain fps" "capture .mp4" "capture .mkv"
for size in 640x480 1920x1080; do
  plain=$(DISPLAY=$display ./bench/demo/frame_bench "${size%x*}" "${size#*x}" show "$seconds" |
    sed -n 's/^[0-9]*x[0-9]* *show *saving *\([0-9.]*\) fps.*/\1/p')
  mp4=$(capture_fps mp4 "$size")
  mkv=$(capture_fps mkv "$size")
  awk -v s="$size" -v p="$plain" -v a="$mp4" -v b="$mkv" \
    'BEGIN { printf "%-10s %12s %10s (%3.0f %%) %10s (%3.0f %%)\n", s, p, a, 100 * a / p, b, 100 * b / p }'
done

if [ "$whole" = --whole ]; then
  start=$(date +%s.%N)
  DISPLAY= ./divizev --capture "$tmp/whole.mp4" --size 1920x1080 2>&1 >/dev/null | tail -n1
  awk -v a="$start" -v b="$(date +%s.%N)" \
    'BEGIN { printf "whole default length at 1920x1080 to .mp4: %.0f s\n", b - a }'
fi
