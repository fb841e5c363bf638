#!/usr/bin/env bash
# Runs the frame benchmark on a private Xvfb screen (software OpenGL) at
# 800x600 and 1920x1080, in the overhead scene and on a greeting page, with
# and without the filter of invisible draws.
#   bench/demo/run_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
[ -x "$build/bench/demo/frame_bench" ] || { echo "build $build first (target frame_bench)"; exit 1; }
tmp=$(mktemp -d)
Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp 6>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$tmp/display")
cd "$build"
for size in "800 600" "1920 1080"; do
  for scene in overhead greeting; do
    for mode in "" --all-draws; do
      # shellcheck disable=SC2086
      ./bench/demo/frame_bench $size $scene 4 $mode | grep -E '^[0-9]+x'
    done
  done
done
