# Shared by the end-to-end scripts (sourced): failure bookkeeping, a clock
# against t0, and a private Xvfb screen.
fail=0
problem() { echo "FAIL: $*"; fail=1; }
now() { date +%s.%N; }
# Sleeps until `$1` seconds after t0.
sleep_until() { local d; d=$(awk -v a="$t0" -v b="$1" -v c="$(now)" 'BEGIN { printf "%.3f", a + b - c }'); [[ $d == -* ]] || sleep "$d"; }
# open_screen WxH: an Xvfb screen of that size with its log in $out; sets
# xvfb and DISPLAY, or exits when the server does not start.
open_screen() {
  Xvfb -displayfd 6 -screen 0 "$1x24" -nolisten tcp -noreset 6>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.05; done
  [ -s "$out/display" ] || { echo "FAIL: Xvfb did not start"; kill "$xvfb"; exit 1; }
  export DISPLAY=:$(head -n1 "$out/display")
}
