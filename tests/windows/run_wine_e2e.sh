#!/usr/bin/env bash
# The Windows divizev.exe under Wine on a private Xvfb screen, started from
# another working directory with an argument it ignores: its window (title, client size of divizev.ini),
# a frame with the clear colour and the logo, the start-up and asset lines of
# the log, Escape ending it with status 0 and one exit line, and what waveOut
# played, sample for sample the offline render of the same module.
#   run_wine_e2e.sh WINDOWS_BUILD HOST_BUILD OUT_DIR
# HOST_BUILD is the Linux build that made data/: its xmrender renders the
# reference, its e2echeck measures the screenshot, its wavepace paces the
# capture and its wavecompare compares it with the reference (Wine's mixer
# plays a period of silence when its feeder is late; such gaps are reported). The capture plays at half the real rate (WAVE_RATE, bytes per
# second): the player's output thread renders one segment per 5 ms poll, and
# on a machine loaded with other builds its polls come late enough to fall a
# whole buffer behind a device at full speed, while what it renders stays
# the same at any pace.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1") host=$(realpath "$2") out=$3
rm -rf "$out" && mkdir -p "$out" && out=$(realpath "$out")
log=$out/divizev.log audio=$out/waveout.raw
# shellcheck source=tests/e2e/screen.sh
. "$here/../e2e/screen.sh"
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
for tool in xmrender tests/e2e/e2echeck tests/windows/wavepace tests/windows/wavecompare; do
  [ -x "$host/$tool" ] || { echo "FAIL: $host/$tool is missing (build the Linux tools first)"; exit 1; }
done
started=$(now)

# --- a screen of our own, larger than the window -----------------------------
open_screen 1024x768

# --- the run, from a folder that has no data/ ---------------------------------
read -r want_w want_h < <(awk '$1 == "Width" { w = $2 } $1 == "Height" { h = $2 } END { print w, h }' "$build/divizev.ini")
cd "$out"
WAVE_PACER=$host/tests/windows/wavepace WAVE_CAPTURE=$audio \
  WAVE_RATE=${WAVE_RATE:-96000} "$here/wine.sh" "$build" "$build/divizev.exe" --from-a-shortcut >"$log" 2>"$out/stderr.log" &
demo=$!
wait_for_assets 1200 0.05
[ -n "$t0" ] || { problem "divizev.exe did not finish loading"; kill "$demo" "$xvfb" 2>/dev/null; cat "$log" "$out/stderr.log"; exit 1; }
echo "divizev.exe loaded its assets $(since "$started") s after the start"

window=
for _ in $(seq 50); do
  window=$(xdotool search --name '^divizev - vazurud baguette$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 5  # the overhead scene: clear colour around the logo
if [ -z "$window" ]; then
  problem "no window titled 'divizev - vazurud baguette'"
else
  geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
  echo "window $window, client $geometry"
  [ "$geometry" = "${want_w}x${want_h}" ] || problem "the window is $geometry, divizev.ini asks for ${want_w}x${want_h}"
  timeout 10 xwd -id "$window" -silent >"$out/frame.xwd" || problem "no screenshot"
  echo -n "frame: "; "$host/tests/e2e/e2echeck" describe "$out/frame.xwd" || problem "the frame looks empty"
  # The share of the renderer's clear colour (93, 125, 179); xwd stores the
  # pixels as blue, green, red, pad after its header and colour map.
  header=$(od -An -tu1 -N4 "$out/frame.xwd" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  colours=$(od -An -tu1 -j76 -N4 "$out/frame.xwd" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  share=$(tail -c +$((header + colours * 12 + 1)) "$out/frame.xwd" | od -An -tu1 -v -w4 |
    awk 'function near(a, b) { return a - b <= 6 && b - a <= 6 }
         near($3, 93) && near($2, 125) && near($1, 179) { n++ } END { printf "%.0f", 100 * n / NR }')
  echo "clear colour covers $share% of the frame"
  [ "$share" -ge 10 ] || problem "the clear colour covers only $share% of the frame"
  xdotool windowfocus --sync "$window" 2>/dev/null
fi

xdotool key Escape
wait_for_exit divizev.exe
# Wine's own helper processes leave the screen before it goes.
WINEPREFIX=$build/wine/prefix timeout 20 wineserver -w
kill "$xvfb"; wait "$xvfb" 2>/dev/null

# --- the log -------------------------------------------------------------------
# Windows writes text to a file with CR LF line ends; the lines themselves
# must be those of the Linux build.
[ "$status" = 0 ] || problem "exit status $status"
tr -d '\r' <"$log" >"$out/divizev.lf.log"
log=$out/divizev.lf.log
check_run_log
# An argument it does not know is named in one line, and the show runs.
grep -qxF "Ignoring 1 command-line argument(s): divizev takes none " "$log" ||
  problem "the log does not say that the argument is ignored"
grep -q '^Error' "$log" && problem "errors in the log: $(grep '^Error' "$log")"

# --- what waveOut played --------------------------------------------------------
# The capture ends when the pacer has written what the device took.
for _ in $(seq 50); do pgrep -f "wavepace $audio" >/dev/null || break; sleep 0.1; done
bytes=$(stat -c %s "$audio" 2>/dev/null || echo 0)
# The last half second may hold what the device played while the player was
# being stopped; everything before it must be the song from its first sample.
compare=$(( (bytes - 96000) / 4 * 4 ))
echo "waveOut played $(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 192000 }') s; comparing the first $compare bytes"
if [ "$compare" -lt 192000 ]; then
  problem "less than a second of music reached waveOut"
else
  seconds=$(( compare / 192000 + 1 ))
  # The show plays its own module by the show's own rules.
  "$host/xmrender" --rules show --seconds "$seconds" "$build/data/sound/vazurud_revozoda.xm" \
    "$out/offline.wav" >/dev/null ||
    problem "xmrender could not render the reference"
  "$host/tests/windows/wavecompare" "$audio" "$out/offline.wav" "$compare" ||
    problem "waveOut did not play the offline render sample for sample"
fi

echo "run took $(since "$started") s"
[ $fail = 0 ] && echo "windows e2e passed" || { echo "--- log ---"; cat "$log"; echo "--- stderr ---"; cat "$out/stderr.log"; }
exit $fail
