#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts the demo from the
# folder that holds data/ and divizev.ini. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh release
cd build/release
[ -f divizev.ini ] || cp ../../divizev.ini .
if [ -z "${DISPLAY:-}" ]; then
  echo "No display is set: running the demo under Xvfb (nothing will be seen; Ctrl+C ends it)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ./divizev
fi
exec ./divizev
