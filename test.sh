#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on and runs every test
# and a short run of every fuzz target; then cross-builds for Windows and runs
# the Windows tests under Wine. The web page is built before the tests, which
# open it in headless Chromium. Builds go through the compiler cache of
# scripts/build.sh, which every clone on the machine shares.
# Tests that need a display run under Xvfb when no display is set.
set -euo pipefail
cd "$(dirname "$0")"
# timed WHAT COMMAND...: runs the command and says how long it took.
timed() {
  local what=$1 start
  shift
  start=$(date +%s)
  "$@"
  local status=$?
  echo "== $what took $(( $(date +%s) - start )) s"
  return $status
}
# background LOG WHAT COMMAND...: runs `timed WHAT COMMAND...` beside what
# follows, its output kept in LOG; sets `job` to its process id.
background() {
  local log=$1
  shift
  timed "$@" >"$log" 2>&1 &
  job=$!
}
# finish JOB LOG: waits for a background step and shows its output; a failed
# step ends the run, as one in the foreground does.
finish() {
  local status=0
  wait "$1" || status=$?
  cat "$2"
  return $status
}
timed "Installing what is missing" ./scripts/deps.sh
# The two downloads wait on the network, not the processors: they run while
# the builds compile.
mkdir -p build
# puppeteer-core for the Firefox tests, as locked in tests/web (npm registry).
background build/npm.log "The browser tests' npm packages" ./scripts/npm.sh build/npm
npm_job=$job
# The real XM modules some tests play; without them those tests are skipped.
background build/xm-corpus.log "Fetching the XM corpus" ./scripts/corpus.sh build/xm-corpus
corpus_job=$job
timed "The sanitizer build" ./scripts/build.sh asan
timed "The web build" ./scripts/build.sh web
timed "The fuzz build" ./scripts/build.sh fuzz
finish "$npm_job" build/npm.log
finish "$corpus_job" build/xm-corpus.log

# intercept_tls_get_addr=0: the leak checker of GCC 12's runtime guesses the
# bounds of each dynamic TLS block from the bytes in front of it; in tests
# that load the GL driver that guess came out as a range starting near
# address zero, and the checker then crashed at exit ("Tracer caught signal
# 11") after the test itself passed, depending on where things were put.
# Blocks the loader allocates still count as reachable (use_ld_allocations),
# so no leak goes unseen in our own code.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# -noreset: Xvfb otherwise resets whenever its last client leaves, and a
# test connecting during that reset is refused.
with_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  else
    "$@"
  fi
}
status=0
timed "The tests" with_display ctest --test-dir build/asan --output-on-failure -j "$(nproc)" \
  --timeout 600 || status=1

# Windows: divizev.exe, xmrender.exe and the cross-built tests, under Wine.
timed "The Windows build" ./scripts/build.sh windows
timed "The Windows tests" with_display ctest --test-dir build/windows --output-on-failure \
  -j "$(nproc)" --timeout 600 || status=1

# A short run of every fuzz target over its seeds and earlier findings.
timed "The fuzz smoke runs" fuzz/smoke.sh build/fuzz || status=1

if [ -f build/xm-corpus/UNAVAILABLE ]; then
  echo "SKIPPED: the tests that play the real XM modules did not run:"
  echo "  $(cat build/xm-corpus/UNAVAILABLE)"
fi

exit $status
