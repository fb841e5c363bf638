#!/usr/bin/env bash
# Runs bench/web/web_bench.js (Chromium and Firefox, about 20 minutes with
# its 5-minute drift runs) on a private Xvfb screen with a PulseAudio null
# sink as the sound device; installs puppeteer-core first if needed.
#   bench/web/run.sh [web_bench.js arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/npm.sh build/npm
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  tests/web/null_sink.sh node bench/web/web_bench.js "$@"
