#!/usr/bin/env bash
# Measures how far the music heard drifts from the picture in the native
# program: runs the real divizev of an optimised build on a private Xvfb
# screen, its sound through SDL's PulseAudio driver into a null sink (a
# device whose clock runs in real time, as a sound card's does), with cores
# kept busy, and the opt-in clock log on (DIVIZEV_LOG_CLOCK): once a second
# of show time the show clock and the sample frames the device has played.
# Drift = show - 1000 (the music's cue) - music heard; its value when the
# music has settled (5 s after the cue) is the start latency, and what
# matters is how far it moves from there. Also the show time at which the
# music started against its cue (the end-to-end tests check it loosely).
#   bench/audio/drift.sh [seconds (600)] [busy cores (1)]
# Prints the drift at 1, 2, 5 and 10 minutes and its largest change, and
# whether that stays within one frame at 60 Hz (16.7 ms).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build/release}
seconds=${1:-600}
busy=${2:-1}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIVIZEV_SANITIZE=OFF >/dev/null
cmake --build "$build" --target divizev -j 2 >/dev/null

log=$(mktemp "${TMPDIR:-/tmp}/divizev-drift-XXXXXX.log")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "$log"
}
trap cleanup EXIT
for _ in $(seq "$busy"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done

echo "divizev for $seconds s on Xvfb, music into a PulseAudio null sink, $busy busy core(s);" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# The program reads divizev.ini and data/ from its folder; `timeout` ends it
# (SIGTERM) after the run.
(cd "$build" && DIVIZEV_LOG_CLOCK=1 SDL_AUDIODRIVER=pulseaudio \
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$root/tests/web/null_sink.sh" \
  timeout -s TERM "$seconds" ./divizev >"$log" 2>&1) || true &
runner=$!
pids+=("$runner")
# Progress: the latest drift every 30 s.
while kill -0 "$runner" 2>/dev/null; do
  sleep 30
  awk '/^Clock: show/ { s = $3; f = $7 } END { if (f > 0) printf "  show %.0f s: drift %.1f ms\n", s / 1000, s - 1000 - f / 48 }' \
    "$log" >&2 || true
done
wait "$runner" || true

python3 - "$log" "$seconds" "$busy" <<'EOF'
import re
import sys

log, seconds, busy = sys.argv[1], int(sys.argv[2]), sys.argv[3]
samples = []
cue_frame = None  # the show time of the first frame past the music's cue
for line in open(log, errors='replace'):
    found = re.match(r'Clock: show (\d+) ms, music heard (\d+) frames', line)
    if found and int(found.group(1)) >= 1000 and cue_frame is None:
        cue_frame = int(found.group(1))
    if found and int(found.group(2)) > 0:
        show, frames = int(found.group(1)), int(found.group(2))
        samples.append((show, show - 1000 - frames / 48.0))
if len(samples) < 10:
    print(f'too few clock samples in the log ({len(samples)}): did the music play?')
    for line in open(log, errors='replace').readlines()[-20:]:
        print('  ' + line.rstrip())
    sys.exit(1)
settled = next((s for s in samples if s[0] >= 6000), samples[0])
base = settled[1]
print(f'native divizev, {seconds} s, {busy} busy core(s), music heard from a PulseAudio null sink')
print(f'start latency (drift 5 s after the cue): {base:.1f} ms')
# The show time the music started at (show - music heard) against its cue
# and the first frame drawn past it, where the program starts it.
print(f'the music started at show {1000 + samples[0][1]:.0f} ms (cue 1000 ms, first frame '
      f'past it {cue_frame} ms); {1000 + base:.0f} ms once settled')


def at(ms):
    near = [s for s in samples if s[0] <= ms]
    return near[-1] if near else None


for minutes in (1, 2, 5, 10):
    sample = at(minutes * 60000)
    if sample and sample[0] >= minutes * 60000 - 2000:
        print(f'  at {minutes:2} min: drift {sample[1]:8.1f} ms, {sample[1] - base:+8.1f} ms since')
later = [s for s in samples if s[0] >= settled[0]]
worst = max(later, key=lambda s: abs(s[1] - base))
# The trend: a least-squares line through the drift over the run.
n = len(later)
mx = sum(s[0] for s in later) / n
my = sum(s[1] for s in later) / n
slope = sum((s[0] - mx) * (s[1] - my) for s in later) / max(1e-9, sum((s[0] - mx) ** 2 for s in later))
print(f'largest change: {worst[1] - base:+.1f} ms at {worst[0] / 1000:.0f} s; trend '
      f'{slope * 60000:+.2f} ms a minute (music behind > 0)')
verdict = 'within' if abs(worst[1] - base) <= 1000 / 60 else 'PAST'
print(f'{verdict} one frame at 60 Hz (16.7 ms)')
EOF
