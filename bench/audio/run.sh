#!/usr/bin/env bash
# Measures the music output in an optimised build: the output thread's CPU
# share over 20 s of playback on SDL's disk audio driver, and the start and
# stop times of xmPlay. Usage: bench/audio/run.sh [seconds] [module.xm ...]
# Without modules it plays the demo's music and one module of the corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/release}
seconds=${1:-20}
shift || true

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIVIZEV_SANITIZE=OFF >/dev/null
cmake --build "$build" --target audio_output_bench -j 2 >/dev/null
cmake --build "$build" --target music_module -j 2 >/dev/null || echo "(the demo music did not build)" >&2

modules=("$@")
if [ ${#modules[@]} -eq 0 ]; then
  "$root/scripts/corpus.sh" "$root/build/xm-corpus"
  modules=("$build/data/sound/vazurud_revozoda.xm" "$root/build/xm-corpus/gemdropx__hr_suds.xm")
fi
for m in "${modules[@]}"; do
  [ -f "$m" ] || { echo "missing: $m" >&2; continue; }
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$build/bench/audio/audio_output_bench" "$m" "$seconds" 2> >(grep -v "disk i/o audio driver\|Writing to file" >&2)
  echo
done
