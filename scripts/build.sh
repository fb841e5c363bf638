#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release   -> build/release  (optimised; what run.sh starts)
#   scripts/build.sh asan      -> build/asan     (sanitizers on; what test.sh tests)
#   scripts/build.sh fuzz      -> build/fuzz     (clang, the libFuzzer targets and their seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
targets=()
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DDIVIZEV_SANITIZE=OFF) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIVIZEV_SANITIZE=ON) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++ -DDIVIZEV_FUZZ=ON -DDIVIZEV_TESTS=OFF
                 -DDIVIZEV_BENCH=OFF)
           targets=(--target fuzz) ;;
  *) echo "usage: scripts/build.sh [release|asan|fuzz]" >&2; exit 2 ;;
esac
dir=build/$flavour
cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
