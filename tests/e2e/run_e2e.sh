#!/usr/bin/env bash
# End-to-end run of the real divizev: on a private 800x600 Xvfb screen, with
# SDL's disk audio driver capturing the sound device, for about 35 seconds.
# Takes screenshots in each part of the timeline, ends the run with Escape
# and checks the exit status, the log, the captured music and the pictures.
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
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio "$dir/divizev" >"$log" 2>"$out/stderr.log" &
demo=$!
wait_for_assets 600 0.01
[ -n "$t0" ] || { problem "divizev did not finish loading"; kill "$demo" "$xvfb" 2>/dev/null; cat "$log"; exit 1; }

# The music's device opens with the 1000 ms cue (after xmPlay has loaded the
# module and rendered its first segments): the capture starts about 1 s in.
audio_start=
for _ in $(seq 400); do
  if [ -s "$audio" ]; then
    audio_start=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'); break
  fi
  sleep 0.01
done
echo "audio capture begins $audio_start s after start-up"
if [ -z "$audio_start" ]; then problem "no audio captured within 4 s"
elif ! awk -v s="$audio_start" 'BEGIN { exit !(s >= 0.95 && s <= 3.0) }'; then
  problem "the audio capture begins at $audio_start s, not about 1 s"
fi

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

# About a second shorter than the run. The disk driver paces itself with
# whole-millisecond sleeps per buffer: it runs a few per cent fast on an idle
# machine and falls behind on a loaded one, so the length is checked loosely;
# the start of the capture above is the exact check.
longest=$(awk -v a="$t_escape" -v b="$t0" 'BEGIN { printf "%.3f", (a - b - 1.0) * 1.1 + 0.3 }')
shortest=$(awk -v a="$t_escape" -v b="$t0" 'BEGIN { printf "%.3f", (a - b - 1.0) * 0.6 }')
"$check" audio "$audio" "$shortest" "$longest" || problem "the captured audio is not about a second shorter than the run, or not music"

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
