#!/usr/bin/env bash
# Long fuzzing campaigns, one target after another at the lowest priority,
# each growing its own corpus in BUILD/fuzz/corpus/<target>; findings land in
# BUILD/fuzz/findings/<target>/ and the execution counts in
# BUILD/fuzz/campaign.log.
#   fuzz/campaign.sh SECONDS_PER_TARGET [TARGET...]   (default: all six)
# Stop it with kill -INT on its process group; counts so far are logged.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/fuzz}
seconds=${1:?usage: fuzz/campaign.sh SECONDS_PER_TARGET [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(xm tga bmesh textmesh config ogg lettering)
log=$build/fuzz/campaign.log
source "$root/fuzz/inputs.sh"

for target in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$target
  [ -x "$bin" ] || { echo "campaign: $bin is not built (scripts/build.sh fuzz)" >&2; exit 1; }
  corpus=$build/fuzz/corpus/$target
  findings=$build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  fuzzInputs "$target"
  echo "$(date -u +%FT%TZ) fuzz_$target for ${seconds} s" | tee -a "$log"
  nice -n 19 "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 "${options[@]}" -artifact_prefix="$findings/" "$corpus" "${inputs[@]}" \
    >"$build/fuzz/campaign_$target.log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/campaign_$target.log" |
    grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$build/fuzz/campaign_$target.log" |
    grep -o '[0-9]*$')
  echo "$(date -u +%FT%TZ) fuzz_$target: ${runs:-?} executions, ${rate:-?}/s, exit $status," \
    "findings: $(ls "$findings" | wc -l)" | tee -a "$log"
done
