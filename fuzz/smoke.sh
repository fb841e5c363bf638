#!/usr/bin/env bash
# A short run of every fuzz target over its seeds, the fetched XM corpus and
# the inputs of earlier findings (fuzz/regressions/<target>): a few seconds
# each, under both sanitizers. Fails on the first crash, leak or timeout.
#   fuzz/smoke.sh [BUILD_DIR]   (default build/fuzz, made by scripts/build.sh fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${FUZZ_SMOKE_SECONDS:-3}
scratch=$(mktemp -d)
source "$root/fuzz/inputs.sh"
trap 'rm -rf "$scratch"' EXIT

for target in xm tga bmesh textmesh config ogg lettering; do
  bin=$build/fuzz/fuzz_$target
  [ -x "$bin" ] || { echo "fuzz smoke: $bin is not built (scripts/build.sh fuzz)" >&2; exit 1; }
  fuzzInputs "$target"
  mkdir -p "$scratch/$target"
  # New inputs go to the scratch folder (the first one), never into the seeds.
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      "${options[@]}" -artifact_prefix="$scratch/" "$scratch/$target" "${inputs[@]}" >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log" >&2
    mkdir -p "$build/fuzz/findings"
    cp "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-* \
      "$build/fuzz/findings/" 2>/dev/null || true
    echo "fuzz smoke: fuzz_$target failed; its input is in $build/fuzz/findings" >&2
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" | grep -o '[0-9]*$')
  echo "fuzz smoke: fuzz_$target ran $runs inputs in ${seconds} s, no findings"
done
