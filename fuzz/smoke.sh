#!/usr/bin/env bash
# A short run of every fuzz target over its seeds, the fetched XM corpus and
# the inputs of earlier findings (fuzz/regressions/<target>): a few seconds
# each, under both sanitizers, as many targets at a time as there are cores
# (each still has its seconds to itself). Fails on a crash, leak or timeout.
#   fuzz/smoke.sh [BUILD_DIR]   (default build/fuzz, made by scripts/build.sh fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${FUZZ_SMOKE_SECONDS:-3}
scratch=$(mktemp -d)
source "$root/fuzz/inputs.sh"
trap 'rm -rf "$scratch"' EXIT
targets=(xm tga bmesh textmesh config ogg lettering)

for target in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$target
  [ -x "$bin" ] || { echo "fuzz smoke: $bin is not built (scripts/build.sh fuzz)" >&2; exit 1; }
done

# smoke TARGET: its run; what it says goes to $scratch/TARGET.said, its status
# to $scratch/TARGET.status.
smoke() {
  local target=$1 bin=$build/fuzz/fuzz_$1 status=0
  fuzzInputs "$target"
  mkdir -p "$scratch/$target" "$scratch/$target.artifacts"
  # New inputs go to the scratch folder (the first one), never into the seeds.
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    "${options[@]}" -artifact_prefix="$scratch/$target.artifacts/" "$scratch/$target" \
    "${inputs[@]}" >"$scratch/$target.log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    tail -n 40 "$scratch/$target.log" >"$scratch/$target.said"
    mkdir -p "$build/fuzz/findings"
    cp "$scratch/$target.artifacts"/* "$build/fuzz/findings/" 2>/dev/null || true
    echo "fuzz smoke: fuzz_$target failed; its input is in $build/fuzz/findings" >>"$scratch/$target.said"
  else
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$target.log" | grep -o '[0-9]*$')
    echo "fuzz smoke: fuzz_$target ran $runs inputs in ${seconds} s, no findings" >"$scratch/$target.said"
  fi
  echo "$status" >"$scratch/$target.status"
}

at_once=$(nproc)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  smoke "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" = 0 ]; then
    cat "$scratch/$target.said"
  else
    cat "$scratch/$target.said" >&2 2>/dev/null || echo "fuzz smoke: fuzz_$target did not finish" >&2
    failed=1
  fi
done
exit $failed
