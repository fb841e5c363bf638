#!/usr/bin/env bash
# Renders every module of the XM corpus (scripts/corpus.sh) to its end with xmrender,
# under the trackers' rules and under the show's, and with Debian's xmp (48 kHz,
# linear interpolation, null output) in the same run, and prints audio seconds
# per CPU second for each and the ratios to xmp.
#   [RUNS=N] bench/xmplayer/compare_xmp.sh [path/to/xmrender] [corpus dir]
# RUNS (default 3) renders each module that many times with each player: a
# whole render takes a few clock ticks of CPU time, so one run is coarse.
# Without a path it builds the release flavour (scripts/build.sh release).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
xmrender=${1:-}
corpus=${2:-$root/build/xm-corpus}
if [ -z "${2:-}" ]; then
  "$root/scripts/corpus.sh" "$corpus"
  [ ! -f "$corpus/UNAVAILABLE" ] || { echo "no XM corpus: $(cat "$corpus/UNAVAILABLE")" >&2; exit 1; }
fi
if [ -z "$xmrender" ]; then
  "$root/scripts/build.sh" release >/dev/null
  xmrender=$root/build/release/xmrender
fi
command -v xmp >/dev/null || { echo "xmp is not installed (apt-get install -y xmp)" >&2; exit 1; }

runs=${RUNS:-3}
# CPU clock ticks (user + system) that one command takes, RUNS times over:
# the children's times of the (sub)shell that waits for it.
cpu() {
  local me=$BASHPID t0 t1 k
  t0=$(awk '{print $16 + $17}' "/proc/$me/stat")
  for ((k = 0; k < runs; k++)); do "$@" >/dev/null 2>&1; done
  t1=$(awk '{print $16 + $17}' "/proc/$me/stat")
  echo $((t1 - t0))
}
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

ticks=$(getconf CLK_TCK)
# Audio seconds of each profile's renders (a song may last otherwise under
# each) and CPU ticks of xmrender under each and of xmp.
audio_tracker=0; audio_show=0; total_tracker=0; total_show=0; total_xmp=0
printf '%-52s %9s %9s %12s %12s %10s\n' module "tracker s" "show s" "tracker cpu" "show cpu" \
  "xmp cpu"  # CPU seconds of one run
length() { "$xmrender" --rules "$1" --info "$2" | sed -n 's/^length: \([0-9.]*\) s$/\1/p'; }
for f in "$corpus"/*.xm; do
  tracker_s=$(length tracker "$f"); show_s=$(length show "$f")
  tracker=$(cpu "$xmrender" --rules tracker "$f" /dev/null)
  show=$(cpu "$xmrender" --rules show "$f" /dev/null)
  peer=$(cpu xmp -q --norc -d null -f 48000 -i linear "$f")
  printf '%-52s %9.3f %9.3f %12.2f %12.2f %10.2f\n' "$(basename "$f")" "$tracker_s" "$show_s" \
    "$(calc "$tracker / $ticks / $runs")" "$(calc "$show / $ticks / $runs")" \
    "$(calc "$peer / $ticks / $runs")"
  # xmp plays the song as the trackers do: its audio is the tracker length.
  audio_tracker=$(calc "$audio_tracker + $tracker_s"); audio_show=$(calc "$audio_show + $show_s")
  total_tracker=$((total_tracker + tracker)); total_show=$((total_show + show))
  total_xmp=$((total_xmp + peer))
done
tracker_rate=$(calc "$runs * $audio_tracker / ($total_tracker / $ticks)")
show_rate=$(calc "$runs * $audio_show / ($total_show / $ticks)")
xmp_rate=$(calc "$runs * $audio_tracker / ($total_xmp / $ticks)")
printf 'total: %.3f s of audio (tracker), %.3f s (show); CPU s over %d runs: tracker %.2f, show %.2f, xmp %.2f\n' \
  "$audio_tracker" "$audio_show" "$runs" "$(calc "$total_tracker / $ticks")" \
  "$(calc "$total_show / $ticks")" "$(calc "$total_xmp / $ticks")"
printf 'audio seconds per CPU second: tracker %.0f, show %.0f, xmp %.0f\n' \
  "$tracker_rate" "$show_rate" "$xmp_rate"
printf 'ratio to xmp: tracker %.2f, show %.2f (target 2.5)\n' \
  "$(calc "$tracker_rate / $xmp_rate")" "$(calc "$show_rate / $xmp_rate")"
