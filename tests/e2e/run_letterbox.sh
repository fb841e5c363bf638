#!/usr/bin/env bash
# Keep-aspect through the real divizev, 45 seconds or more: two runs side by
# side on one private Xvfb screen, both 800x600, one with KeepAspect 1 and
# one with KeepAspect 0. On a greeting page the two pictures must agree; then
# the first window is resized to 1920x1080, 1280x1024 and 2560x1080 and each
# picture must show the frame in the centred 4:3 area between black bars.
#   run_letterbox.sh PROGRAM_DIR E2ECHECK OUT_DIR
set -uo pipefail
dir=$(realpath "$1") check=$(realpath "$2") out=$3
rm -rf "$out" && mkdir -p "$out" && out=$(realpath "$out")
# shellcheck source=tests/e2e/screen.sh
. "$(dirname "$0")/screen.sh"
open_screen 2560x1080

# start NAME KEEP_ASPECT: divizev in a folder of its own (data/ from the
# build, its own divizev.ini) at 800x600; sets pid_NAME.
start() {
  local run=$out/$1
  mkdir -p "$run" && ln -s "$dir/data" "$run/data"
  printf 'Width 800\nHeight 600\nFullscreen 0\nKeepAspect %s\n' "$2" >"$run/divizev.ini"
  (cd "$run" && SDL_AUDIODRIVER=dummy exec "$dir/divizev" >"$run/divizev.log" 2>"$run/stderr.log") &
  printf -v "pid_$1" %s $!
}
# loaded NAME: true once the run has loaded its last asset (its clock starts).
loaded() { grep -q 'vuz_logo_final_1024.tga' "$out/$1/divizev.log" 2>/dev/null; }
# window PID: the X window of that process.
window() { timeout 5 xdotool search --sync --all --pid "$1" --name 'divizev' 2>/dev/null | head -n1; }
shot() { timeout 10 xwd -id "$1" -silent >"$out/$2.xwd" || problem "no screenshot $2"; }
# stop PID WINDOW: Escape, then the exit status must be 0.
stop() {
  timeout 5 xdotool windowfocus --sync "$2" 2>/dev/null
  timeout 5 xdotool key --window "$2" Escape
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || { wait "$1" || problem "divizev ($1) ended with status $?"; return; }
    sleep 0.1
  done
  problem "divizev ($1) did not end on Escape"
  kill "$1"
}

start kept 1
start stretched 0
t0=
for _ in $(seq 6000); do  # at most a minute
  if loaded kept && loaded stretched; then t0=$(now); break; fi
  sleep 0.01
done
[ -n "$t0" ] || { problem "divizev did not load its assets"; kill "$pid_kept" "$pid_stretched" "$xvfb"; exit 1; }
kept=$(window "$pid_kept") stretched=$(window "$pid_stretched")
[ -n "$kept" ] && [ -n "$stretched" ] || { problem "no divizev windows"; kill "$pid_kept" "$pid_stretched" "$xvfb"; exit 1; }
# Side by side: a picture of a window holds only what is on the screen.
xdotool windowmove "$kept" 0 0 windowmove "$stretched" 1000 0

# The greetings begin after the cross-fade, whose length is counted in
# frames: on a slow or busy machine that takes longer. The text and arrow
# fades advance per frame drawn too, and two runs sharing the machine draw
# at different rates, so the pictures may differ there (up to about a tenth
# of the picture), not in the frame's placement or its layers. Retry until
# both runs show the same page, for at most 160 s (the cross-fade takes 100
# frames, which a busy machine draws slowly). (The GL test compares
# keep-aspect and stretch at 4:3 byte for byte.)
at=35 agreed=
while [ -z "$agreed" ] && awk -v a="$at" 'BEGIN { exit !(a <= 160) }'; do
  sleep_until "$at"
  shot "$kept" kept-800x600
  shot "$stretched" stretched-800x600
  result=$("$check" similar "$out/kept-800x600.xwd" "$out/stretched-800x600.xwd" 10) && agreed=$at
  at=$(awk -v a="$at" 'BEGIN { print a + 5 }')
done
stop "$pid_stretched" "$stretched"
echo "800x600 KeepAspect 1 against 0: $result${agreed:+ (at $agreed s)}"
[ -n "$agreed" ] || problem "at 800x600 the keep-aspect picture differs from the stretched one"
echo -n "800x600: "; "$check" letterbox "$out/kept-800x600.xwd" || problem "800x600 is not a full 4:3 frame"

# The resize reaches the picture with the next frames drawn, which a busy
# machine draws late: look again each second, for at most 30 s.
for size in 1920x1080 1280x1024 2560x1080; do
  xdotool windowsize "$kept" "${size%x*}" "${size#*x}"
  for _ in $(seq 30); do
    sleep 1
    shot "$kept" "kept-$size"
    result=$("$check" letterbox "$out/kept-$size.xwd") && [[ $result == "$size:"* ]] && break
  done
  echo "$size: $result"
  [[ $result == "$size:"* ]] || problem "the window did not become $size"
  "$check" letterbox "$out/kept-$size.xwd" >/dev/null || problem "$size: bars not black or frame not filling the centred 4:3 area"
done
stop "$pid_kept" "$kept"
kill "$xvfb"; wait "$xvfb" 2>/dev/null

[ $fail = 0 ] && echo "letterbox passed" || for run in kept stretched; do echo "--- $run log ---"; cat "$out/$run/divizev.log"; done
exit $fail
