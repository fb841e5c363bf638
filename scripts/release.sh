#!/usr/bin/env bash
# Makes the release archives from fresh release builds:
#   dist/divizev-<version>-win64.zip            divizev.exe, xmrender.exe, data/, divizev.ini,
#                                               greetings.txt
#   dist/divizev-<version>-linux-x86_64.tar.gz  divizev, xmrender, data/, divizev.ini, greetings.txt
# each with a README.txt on how to run and quit, and
#   dist/divizev-<version>-web.html             the demo in one web page, data inside. Both programs find data/ and
# divizev.ini beside themselves, so they run from any working directory.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
version=$(sed -n 's/^project(divizev VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

# Only what goes into the archives (the tests and benchmarks are not shipped).
./scripts/build.sh release divizev xmrender art music_module
./scripts/build.sh windows divizev xmrender host_data
./scripts/build.sh web page

rm -rf dist/stage && mkdir -p dist/stage

# The text beside the programs: $1 = program name, $2 = what to install first.
readme() {
  cat <<TEXT
divizev $version - a birthday demo for vazurud

Run it: start $1 (double-click, or from a terminal in any folder).
It opens a window of the size given in divizev.ini (Width, Height;
Fullscreen 1 switches the screen to that size), plays its music and runs
until you quit.

Quit: press Escape, or close the window.

divizev.ini and the data folder must stay beside $1.

Your own greeting: greetings.txt beside $1 holds the pages the show
draws. Edit it in any text editor (its comments say how) to greet a friend
of yours; check it with "$1 --greetings greetings.txt", which lists any
problem with its line and column. A greetings.txt with problems is named
in the log and the show keeps its own pages.
$2
TEXT
}

# --- Windows ---------------------------------------------------------------
win=divizev-$version-win64
mkdir -p "dist/stage/$win"
cp build/windows/divizev.exe build/windows/xmrender.exe divizev.ini "dist/stage/$win/"
# CRLF, for any Windows editor; the program reads both.
sed 's/$/\r/' greetings.txt >"dist/stage/$win/greetings.txt"
cp -r build/windows/data "dist/stage/$win/data"
readme divizev.exe "Nothing needs to be installed: it uses only what Windows ships with." |
  sed 's/$/\r/' >"dist/stage/$win/README.txt"
rm -f "dist/$win.zip"
(cd dist/stage && zip -qr "../$win.zip" "$win")

# --- Linux -----------------------------------------------------------------
lin=divizev-$version-linux-x86_64
mkdir -p "dist/stage/$lin"
cp build/release/divizev build/release/xmrender divizev.ini greetings.txt "dist/stage/$lin/"
strip "dist/stage/$lin/divizev" "dist/stage/$lin/xmrender"
cp -r build/release/data "dist/stage/$lin/data"
readme divizev "It needs SDL2, OpenGL with GLU and libvorbisfile; on Debian or Ubuntu:
  sudo apt-get install libsdl2-2.0-0 libgl1 libglu1-mesa libgl1-mesa-dri libvorbisfile3" \
  >"dist/stage/$lin/README.txt"
rm -f "dist/$lin.tar.gz"
tar -C dist/stage -czf "dist/$lin.tar.gz" "$lin"

# --- Web page ----------------------------------------------------------------
web=divizev-$version-web.html
cp build/web/divizev.html "dist/.$web.part"
mv "dist/.$web.part" "dist/$web"

rm -rf dist/stage
ls -l "dist/$win.zip" "dist/$lin.tar.gz" "dist/$web"
