#!/usr/bin/env bash
# Installs the Debian packages divizev needs to build, test and run.
# Quick and silent when everything is already there; runs apt-get update only
# when something is missing. As root it installs; otherwise it prints the
# command to run and fails.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang-format ccache
  # libraries
  libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libvorbis-dev
  # the renderer on OpenGL ES 2.0 shaders (GLES2 1 in divizev.ini)
  libgles-dev libegl-dev
  # video capture: off-screen drawing through EGL, encoding with ffmpeg
  libegl1 libegl-mesa0 ffmpeg
  # assets generated at build time
  libfreetype-dev libpng-dev fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps xdotool
  # fuzzing (libFuzzer comes with clang's runtime libraries)
  clang libclang-rt-14-dev
  # listening to and comparing rendered music
  xmp sox
  # the Windows build (cross-compiled, tested under Wine with its X11, OpenGL
  # and ALSA drivers) and the release archives
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest libstb-dev
  wine wine64 libgl1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3
  icoutils zip unzip
  # the web page (emscripten with its node tools) and its tests in headless
  # Chromium with software WebGL
  emscripten nodejs chromium chromium-driver python3-selenium
  # the page in Firefox (on Xvfb, driven by puppeteer-core from npm: scripts/npm.sh)
  # and in WebKitGTK's MiniBrowser (selenium), with a PulseAudio null sink as
  # their sound device
  firefox-esr webkit2gtk-driver pulseaudio
)
# npm comes with some builds of nodejs; Debian packages it on its own.
command -v npm >/dev/null || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "divizev needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
