# Shared by the end-to-end scripts (sourced): failure bookkeeping, a clock
# against t0, a private Xvfb screen, the waits for the demo's assets and for
# its end, and the check of the log lines every run of the demo writes.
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
# wait_for_assets TRIES STEP: polls $log every STEP seconds, at most TRIES
# times, until the demo has loaded its last asset (the clock starts right
# after it) or process $demo has ended; sets t0 then, or leaves it empty.
wait_for_assets() {
  t0=
  for _ in $(seq "$1"); do
    if grep -q 'vuz_logo_final_1024.tga loaded\|Cannot load data/images/vuz_logo_final_1024.tga' "$log" 2>/dev/null; then
      t0=$(now); return
    fi
    kill -0 "$demo" 2>/dev/null || return
    sleep "$2"
  done
}
# wait_for_exit NAME: waits up to 10 s for process $demo to end and sets
# status to its exit status; a process that is still running is reported
# (NAME did not end on Escape) and killed, and status is left empty.
wait_for_exit() {
  status=
  for _ in $(seq 100); do
    if ! kill -0 "$demo" 2>/dev/null; then wait "$demo"; status=$?; return; fi
    sleep 0.1
  done
  problem "$1 did not end on Escape"
  kill "$demo"; wait "$demo"
}
# check_run_log: the start-up and asset lines of $log, and the exit line
# written once at its very end.
check_run_log() {
  expect_line() { grep -qxF -- "$1" "$log" || problem "log lacks the line '$1'"; }
  expect_line "Initializing the base"
  for f in meshes/divizev.bmesh meshes/ball.bmesh meshes/plane.bmesh; do expect_line "Loading mesh data/$f "; done
  for f in font2 uv_letters uv_boing uv_plane border arrow arrow2 vuz_logo_final_1024; do
    expect_line "Loading image data/images/$f.tga "
  done
  [ "$(grep -c '^Exit$' "$log")" = 1 ] || problem "the exit line is not logged exactly once"
  [ "$(tail -n 3 "$log" | tr '\n' '|')" = "Exit|.|.|" ] || problem "the log does not end with the exit line"
}
