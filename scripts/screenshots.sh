#!/usr/bin/env bash
# Runs the built divizev on an Xvfb screen of its own, grabs the screen with
# xwd at the given moments and ends the run with Escape.
#   scripts/screenshots.sh BUILD_DIR OUT_DIR SECONDS...
# SECONDS count from the moment divizev has loaded its last asset (when its
# clock starts); fractions are fine. Pictures land in OUT_DIR as
# shot-<seconds>.xwd, plus .png when ImageMagick's convert is there; the
# run's log is OUT_DIR/divizev.log. WINDOW (e.g. 1920x1080) and KEEP_ASPECT
# (0 or 1) run divizev from OUT_DIR/run with a divizev.ini of that window
# size and keep-aspect setting instead of the build's own. SCREEN (default
# WINDOW, else 800x600, at 24 bits) sets the Xvfb screen, SDL_AUDIODRIVER
# (default dummy) the sound device.
# Exit status 0 when every picture was taken and divizev ended with 0.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR SECONDS..." >&2
  exit 2
fi
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1") out=$2
shift 2
mkdir -p "$out" && out=$(realpath "$out")
[ -x "$build/divizev" ] || { echo "no divizev in $build" >&2; exit 2; }
for tool in Xvfb xwd xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

fail=0
now() { date +%s.%N; }
sleep_until() {  # seconds after t0
  local d
  d=$(awk -v a="$t0" -v b="$1" -v c="$(now)" 'BEGIN { printf "%.3f", a + b - c }')
  [[ $d == -* ]] || sleep "$d"
}

# A screen of our own.
window=${WINDOW:-}
Xvfb -displayfd 7 -screen 0 "${SCREEN:-${window:-800x600}x24}" -nolisten tcp -noreset 7>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.05; done
if [ ! -s "$out/display" ]; then
  echo "Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=:$(head -n1 "$out/display")

# The run, from the folder that holds data/ and divizev.ini. A sanitizer
# build leaves the system libraries' known leaks aside.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
# The same sanitizer settings as test.sh, which says why TLS tracking is off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-intercept_tls_get_addr=0}
cd "$build"
if [ -n "$window" ] || [ -n "${KEEP_ASPECT:-}" ]; then
  size=${window:-800x600}
  mkdir -p "$out/run" && ln -sfn "$build/data" "$out/run/data"
  printf 'Width %s\nHeight %s\nFullscreen 0\nKeepAspect %s\n' "${size%x*}" "${size#*x}" \
    "${KEEP_ASPECT:-1}" >"$out/run/divizev.ini"
  cd "$out/run"
fi
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/divizev" >"$out/divizev.log" 2>"$out/stderr.log" &
demo=$!
t0=
for _ in $(seq 1000); do
  if grep -q 'vuz_logo_final_1024.tga' "$out/divizev.log" 2>/dev/null; then t0=$(now); break; fi
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.01
done
if [ -z "$t0" ]; then
  echo "divizev did not load its assets; see $out/divizev.log" >&2
  kill "$demo" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  exit 1
fi

for at in "$@"; do
  sleep_until "$at"
  shot=$out/shot-$at
  if xwd -root -silent -out "$shot.xwd"; then
    if command -v convert >/dev/null; then convert "xwd:$shot.xwd" "$shot.png" || fail=1; fi
    echo "$shot"
  else
    echo "no picture at $at s" >&2
    fail=1
  fi
done

# Escape ends the run.
window=$(xdotool search --name 'divizev' 2>/dev/null | head -n1)
[ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
status=
for _ in $(seq 100); do
  if ! kill -0 "$demo" 2>/dev/null; then
    wait "$demo"
    status=$?
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  echo "divizev did not end on Escape" >&2
  kill "$demo" 2>/dev/null
  wait "$demo" 2>/dev/null
  fail=1
elif [ "$status" != 0 ]; then
  echo "divizev ended with status $status" >&2
  fail=1
fi
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $fail
