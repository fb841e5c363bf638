#!/usr/bin/env bash
# Installs the browser tests' JavaScript packages (puppeteer-core, which
# drives Firefox over WebDriver BiDi) from tests/web/package-lock.json into
# build/npm/node_modules, exactly as locked. Puppeteer's own browser download
# is skipped: the tests drive Debian's firefox-esr and chromium. Quick and
# silent when the installed packages already match the lockfile.
#   scripts/npm.sh [DIR]   (default build/npm)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/npm}
lock=tests/web/package-lock.json
if [ -f "$dir/package-lock.json" ] && [ -d "$dir/node_modules/puppeteer-core" ] &&
   cmp -s "$lock" "$dir/package-lock.json"; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "scripts/npm.sh: npm is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi
mkdir -p "$dir"
cp tests/web/package.json "$dir/package.json"
cp "$lock" "$dir/package-lock.json.new"
mv "$dir/package-lock.json.new" "$dir/package-lock.json"
echo "Installing the browser tests' npm packages into $dir"
# --prefer-offline: packages npm's own cache already holds (another clone's
# install) come from there without asking the registry again.
if ! (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund \
        --prefer-offline --loglevel=error >/dev/null); then
  rm -f "$dir/package-lock.json"
  echo "scripts/npm.sh: npm ci in $dir failed (is the npm registry reachable?)" >&2
  exit 1
fi
