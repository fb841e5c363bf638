#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release   -> build/release  (optimised; what run.sh starts)
#   scripts/build.sh asan      -> build/asan     (sanitizers on; what test.sh tests)
#   scripts/build.sh windows   -> build/windows  (divizev.exe and xmrender.exe,
#                                 cross-built with mingw-w64, with data/ and divizev.ini)
#   scripts/build.sh web       -> build/web      (divizev.html: the demo in one page, built with
#                                 emscripten, with data/ and the music inside)
#   scripts/build.sh fuzz      -> build/fuzz     (clang, the libFuzzer targets and their seeds)
# Targets after the flavour build only those (default: everything; for fuzz, the fuzz targets).
# The Windows and web builds take data/ from a Linux build, since the generators run on
# the build machine: from build/asan when it exists, else from build/release
# (built here as far as the generators and the Wine tests' host tools need).
# HOST_BUILD names another one.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
defaults=()
cmake_wrapper=()
# The Linux build whose generators paint data/ for the Windows and web builds.
host_build() {
  host=${HOST_BUILD:-}
  if [ -z "$host" ]; then
    if [ -f build/asan/build.ninja ]; then host=build/asan; else host=build/release; fi
  fi
  if [ ! -f "$host/build.ninja" ]; then
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
}
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DDIVIZEV_SANITIZE=OFF) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVIZEV_SANITIZE=ON) ;;
  windows)
    host_build
    echo "Painting and composing data/ with the generators of $host, and its test tools"
    cmake --build "$host" -j "$(nproc)" --target art music_module xmrender e2echeck wavepace wavecompare
    args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
          -DDIVIZEV_HOST_DATA="$(realpath "$host")/data" -DDIVIZEV_BENCH=OFF) ;;
  web)
    host_build
    echo "Painting and composing data/ with the generators of $host"
    cmake --build "$host" -j "$(nproc)" --target art music_module
    # Debian's emscripten finds its JavaScript tools through NODE_PATH.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    cmake_wrapper=(emcmake)
    args=(-DCMAKE_BUILD_TYPE=Release -DDIVIZEV_HOST_DATA="$(realpath "$host")/data") ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DDIVIZEV_FUZZ=ON -DDIVIZEV_TESTS=OFF
                 -DDIVIZEV_BENCH=OFF)
           defaults=(fuzz) ;;
  *) echo "usage: scripts/build.sh [release|asan|windows|web|fuzz] [TARGET...]" >&2; exit 2 ;;
esac
# A compiler cache, when ccache is installed (scripts/deps.sh installs it): paths
# are hashed relative to the checkout, so every clone and worktree on this machine
# shares its objects (DIVIZEV_CCACHE=0 turns it off). emcc runs its clang through
# the cache itself (EM_COMPILER_WRAPPER); a cold cache only costs its misses.
if [ "${DIVIZEV_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  if [ "$flavour" = web ]; then
    export EM_COMPILER_WRAPPER=ccache
  else
    args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
fi
shift || true
[ $# -gt 0 ] || set -- "${defaults[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
dir=build/$flavour
"${cmake_wrapper[@]}" cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
