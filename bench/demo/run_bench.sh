#!/usr/bin/env bash
# Runs the frame benchmark on a private Xvfb screen (software OpenGL) at
# 800x600 and 1920x1080, in the overhead scene and on a greeting page: with
# the savings (invisible-draw filter and frame cache), with the filter only
# (--no-cache) and with every call drawn (--all-draws); then the renderer on
# OpenGL ES 2.0 shaders with the savings, as divizev wires it (--gles2).
# Prints each run and a table of frames per second, CPU milliseconds per
# frame, the speed-up over every call drawn and the ES 2.0 renderer beside
# the OpenGL 1.1 one, all in the same run, with the load average at the start.
#   bench/demo/run_bench.sh [BUILD_DIR] [SECONDS]   (default build/release, 4)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")
seconds=${2:-4}
[ -x "$build/bench/demo/frame_bench" ] || { echo "build $build first (target frame_bench)"; exit 1; }
tmp=$(mktemp -d)
Xvfb -displayfd 6 -screen 0 1920x1080x24 -nolisten tcp 6>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$tmp/display")
cd "$build"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "800 600" "1920 1080"; do
  for scene in overhead greeting; do
    for mode in "" --no-cache --all-draws --gles2; do
      # shellcheck disable=SC2086
      ./bench/demo/frame_bench $size $scene "$seconds" $mode | grep -E '^[0-9]+x' | tee -a "$tmp/runs"
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
# size scene mode fps "fps," cpu ...: one row per size and scene.
awk '
  { key = $1 " " $2; fps[key, $3] = $4; cpu[key, $3] = $6; if (!(key in seen)) { seen[key]; order[n++] = key } }
  END {
    printf "\n%-20s %10s %10s %10s %10s %10s %8s %10s %10s\n", "", "fps", "CPU ms", "no-cache", "all-draws", "all CPU", "speed-up", "ES2 fps", "ES2 CPU"
    for (i = 0; i < n; ++i) {
      k = order[i]
      printf "%-20s %10.1f %10.1f %10.1f %10.1f %10.1f %7.1fx %10.1f %10.1f\n", k, fps[k, "saving"], cpu[k, "saving"],
        fps[k, "no-cache"], fps[k, "all-draws"], cpu[k, "all-draws"], fps[k, "saving"] / fps[k, "all-draws"],
        fps[k, "gles2"], cpu[k, "gles2"]
    }
  }' "$tmp/runs"
