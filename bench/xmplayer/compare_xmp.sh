#!/usr/bin/env bash
# Renders every module of the XM corpus (scripts/corpus.sh) to its end with xmrender and
# with Debian's xmp (48 kHz, linear interpolation, null output) in the same
# run, and prints audio seconds per CPU second for both and their ratio.
#   bench/xmplayer/compare_xmp.sh [path/to/xmrender] [corpus dir]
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

# CPU clock ticks (user + system) that one command takes: the children's
# times of the (sub)shell that waits for it.
cpu() {
  local me=$BASHPID t0 t1
  t0=$(awk '{print $16 + $17}' "/proc/$me/stat")
  "$@" >/dev/null 2>&1
  t1=$(awk '{print $16 + $17}' "/proc/$me/stat")
  echo $((t1 - t0))
}
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

ticks=$(getconf CLK_TCK)
total_audio=0; total_ours=0; total_xmp=0
printf '%-52s %9s %10s %10s\n' module "audio s" "ours cpu s" "xmp cpu s"
for f in "$corpus"/*.xm; do
  length=$("$xmrender" --info "$f" | sed -n 's/^length: \([0-9.]*\) s$/\1/p')
  ours=$(cpu "$xmrender" "$f" /dev/null)
  peer=$(cpu xmp -q --norc -d null -f 48000 -i linear "$f")
  printf '%-52s %9.3f %10.2f %10.2f\n' "$(basename "$f")" "$length" \
    "$(calc "$ours / $ticks")" "$(calc "$peer / $ticks")"
  total_audio=$(calc "$total_audio + $length")
  total_ours=$((total_ours + ours)); total_xmp=$((total_xmp + peer))
done
ours_rate=$(calc "$total_audio / ($total_ours / $ticks)")
xmp_rate=$(calc "$total_audio / ($total_xmp / $ticks)")
printf 'total: %.3f s of audio, xmrender %.2f CPU s, xmp %.2f CPU s\n' "$total_audio" \
  "$(calc "$total_ours / $ticks")" "$(calc "$total_xmp / $ticks")"
printf 'audio seconds per CPU second: xmrender %.0f, xmp %.0f, ratio %.2f (target 2.5)\n' \
  "$ours_rate" "$xmp_rate" "$(calc "$ours_rate / $xmp_rate")"
