# Sourced by smoke.sh and campaign.sh: fuzzInputs TARGET sets `inputs`, the
# folders a target starts from (its seeds, the inputs of earlier findings and,
# for the XM target, the fetched corpus), and `options`, its own libFuzzer flags.
# Needs `root` (the repository) and `build` (the fuzz build folder).
fuzzInputs() {
  inputs=("$build/fuzz/seeds/$1")
  [ -d "$root/fuzz/regressions/$1" ] && inputs+=("$root/fuzz/regressions/$1")
  options=()
  if [ "$1" = xm ]; then
    [ -d "$root/build/xm-corpus" ] && inputs+=("$root/build/xm-corpus")
    # Mutations of whole 400 KB modules are slow; their first 64 KB (played
    # as cut-short modules) reach the same code.
    options+=(-max_len=65536)
  fi
}
