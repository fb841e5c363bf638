#!/usr/bin/env bash
# End-to-end run of the real divizev: on a private 800x600 Xvfb screen, with
# SDL's disk audio driver capturing the sound device, for about 35 seconds.
# Takes screenshots in each part of the timeline, ends the run with Escape
# and checks the exit status, the log, the captured music and the pictures.
# The show logs its clock against the music heard (DIVIZEV_LOG_CLOCK), which
# shows the music starting at its cue at any load.
# A fourth argument is a line added to the program's divizev.ini for this run
# ("GLES2 1": the renderer on OpenGL ES 2.0 shaders), which the log must then
# name; the run then starts in OUT_DIR/run beside a link to the data.
#   run_e2e.sh PROGRAM_DIR E2ECHECK OUT_DIR [CONFIG_LINE]
set -uo pipefail
dir=$(realpath "$1") check=$(realpath "$2") out=$3 config_line=${4:-}
rm -rf "$out" && mkdir -p "$out" && out=$(realpath "$out")
log=$out/divizev.log audio=$out/audio.raw
# shellcheck source=tests/e2e/screen.sh
. "$(dirname "$0")/screen.sh"

# --- a screen of our own ---------------------------------------------------
open_screen 800x600
echo "screen $DISPLAY"

# --- the run -----------------------------------------------------------------
renderer_line="Renderer: OpenGL 1.1"
if [ -n "$config_line" ]; then
  mkdir -p "$out/run" && ln -s "$dir/data" "$out/run/data"
  { cat "$dir/divizev.ini"; echo "$config_line"; } >"$out/run/divizev.ini"
  cd "$out/run"
  [ "$config_line" = "GLES2 1" ] && renderer_line="Renderer: OpenGL ES 2.0 shaders"
else
  cd "$dir"
fi
DIVIZEV_LOG_CLOCK=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio "$dir/divizev" >"$log" 2>"$out/stderr.log" &
demo=$!
wait_for_assets 6000 0.01  # at most a minute
[ -n "$t0" ] || { problem "divizev did not finish loading"; kill "$demo" "$xvfb" 2>/dev/null; cat "$log"; exit 1; }

# The music's device opens at the 1000 ms cue: the capture starts about 1 s
# in. How long after start-up it began here depends on the machine's load
# (bench/audio/drift.sh reports the music's start against the show's clock);
# the exact check of the cue is on the clock log below.
audio_start=
for _ in $(seq 2000); do
  if [ -s "$audio" ]; then
    audio_start=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'); break
  fi
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.01
done
if [ -n "$audio_start" ]; then echo "audio capture begins $audio_start s after start-up"
else problem "no audio captured within 20 s"; fi

shots=(overhead:4.5 flyby:13.5 rise:22.5 crossfade:27.45 greeting:34.0)
for shot in "${shots[@]}"; do
  name=${shot%%:*} at=${shot##*:}
  sleep_until "$at"
  timeout 10 xwd -root -silent >"$out/$name.xwd" || problem "no screenshot $name"
done

sleep_until 35.0
window=$(timeout 5 xdotool search --name 'divizev - vazurud baguette' | head -n1)
[ -n "$window" ] || problem "no window titled 'divizev - vazurud baguette'"
[ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
timeout 5 xdotool key Escape
t_escape=$(now)
wait_for_exit divizev
kill "$xvfb"; wait "$xvfb" 2>/dev/null

# --- checks ------------------------------------------------------------------
[ "$status" = 0 ] || problem "exit status $status"
check_run_log
grep -qxF "$renderer_line" "$log" || problem "log lacks the line '$renderer_line'"
grep -q '^Error: Cannot load' "$log" && problem "an asset failed to load: $(grep '^Error: Cannot load' "$log")"

# The music starts at its cue, as the show's own clock log says: once a
# second of show time the show's clock (S ms) and the music heard (H frames at
# 48 kHz). The clock follows the music from the frame of the cue on, so
# S - H/48 is the show time at which the music started: not before the
# 1000 ms cue and not after the first frame past it (the log's first line at
# or past 1000 ms), give or take a quarter of a second for a frame's carry and
# the moments between the clock's read and the log's. Both sides are show
# time, which load cannot move apart; music that starts with the show, stops,
# or falls behind the picture moves S - H/48 by seconds.
clock_report=$(awk '
  /^Clock: show [0-9]+ ms, music heard [0-9]+ frames/ {
    show = $3; heard = $7
    if (show >= 1000 && cue == "") cue = show
    if (show < 1000 && heard > 0) early = early " " show
    if (heard > 0) { n++; start = show - heard / 48
      if (lo == "" || start < lo) lo = start; if (hi == "" || start > hi) hi = start }
  }
  END {
    if (cue == "") { print "no clock line at or past the cue"; exit 1 }
    if (early != "") { print "music heard before the cue, at show" early " ms"; exit 1 }
    if (n < 10) { print "music heard in only " n " clock lines"; exit 1 }
    printf "music started at show %.0f to %.0f ms (first frame past the cue: %d ms)", lo, hi, cue
    if (lo < 1000 - 250 || hi > cue + 16 + 250) { print ": not at its cue"; exit 1 }
  }' "$log")
echo "$clock_report"
[[ $clock_report == *"ms)" ]] || problem "the music does not start at its cue, or does not follow it: $clock_report"

# The captured music: at least what the show heard by its last clock line
# (the clock check above ties that to the show's time), and at most about
# the run since the cue: the disk driver paces itself with whole-millisecond
# sleeps and runs a few per cent fast on an idle machine (and behind on a
# busy one, which the clock follows).
heard_s=$(awk '/^Clock: show [0-9]+ ms, music heard [0-9]+ frames/ { h = $7 } END { printf "%.3f", h / 48000 }' "$log")
longest=$(awk -v a="$t_escape" -v b="$t0" 'BEGIN { printf "%.3f", (a - b - 1.0) * 1.1 + 0.3 }')
"$check" audio "$audio" "$heard_s" "$longest" || problem "the captured audio is shorter than the music heard, longer than the run, or not music"

prev=
for shot in "${shots[@]}"; do
  name=${shot%%:*}
  echo -n "$name: "; "$check" describe "$out/$name.xwd" || problem "$name looks empty"
  if [ -n "$prev" ]; then
    echo -n "$prev -> $name: "; "$check" diff "$out/$prev.xwd" "$out/$name.xwd" 2 || problem "$name looks like $prev"
  fi
  prev=$name
done

[ $fail = 0 ] && echo "e2e passed" || { echo "--- log ---"; cat "$log"; echo "--- stderr ---"; cat "$out/stderr.log"; }
exit $fail
