#!/usr/bin/env bash
# Reads what Explorer and the system read from each built Windows program: its
# manifest (per-monitor DPI awareness, the supported Windows versions), its
# icon (the sizes in the group icon), its version information (product name,
# version, description), and for a stripped build that no symbols are left in
# it, with the symbols kept beside it and linked for the debugger.
#   resources.sh OBJDUMP VERSION STRIPPED(0|1) PROGRAM.exe...
set -uo pipefail
objdump=$1 version=$2 stripped=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

for program in "$@"; do
  name=$(basename "$program")
  [ -f "$program" ] || { problem "$program does not exist"; continue; }

  # --- manifest (resource type 24, id 1: the process's own) ---
  manifest=$work/$name.manifest
  wrestool -x --raw --type=24 --name=1 "$program" >"$manifest" 2>/dev/null
  [ -s "$manifest" ] || problem "$name has no manifest"
  for text in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2' \
              '>true/pm</dpiAware>' \
              '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' \
              '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' \
              'level="asInvoker"'; do
    grep -qF -- "$text" "$manifest" || problem "$name's manifest lacks $text"
  done

  # --- icon: the group icon, as Explorer picks its sizes from it ---
  icon=$work/$name.ico
  if wrestool -x --type=14 "$program" -o "$icon" 2>/dev/null && [ -s "$icon" ]; then
    sizes=$(icotool -l "$icon" | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=32.*/\1/p' | sort -n | tr '\n' ' ')
    echo "$name: icon sizes $sizes"
    for side in 16 32 48 256; do
      [[ " $sizes" == *" $side "* ]] || problem "$name's icon has no 32-bit $side x $side image"
    done
  else
    problem "$name has no icon"
  fi

  # --- version information: each key followed by its value ---
  strings -el -n 3 < <(wrestool -x --raw --type=16 "$program" 2>/dev/null) >"$work/$name.version"
  value() { awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' "$work/$name.version"; }
  [ "$(value ProductName)" = divizev ] || problem "$name: product name '$(value ProductName)', not divizev"
  [ "$(value ProductVersion)" = "$version" ] || problem "$name: product version '$(value ProductVersion)', not $version"
  [ "$(value FileVersion)" = "$version" ] || problem "$name: file version '$(value FileVersion)', not $version"
  [ "$(value OriginalFilename)" = "$name" ] || problem "$name: original file name '$(value OriginalFilename)'"
  description=$(value FileDescription)
  [[ $description == ${name%.exe}* ]] || problem "$name: description '$description' does not name the program"
  echo "$name: $(value ProductName) $(value ProductVersion), \"$description\""

  # --- symbols ---
  if [ "$stripped" = 1 ]; then
    "${objdump%objdump}nm" "$program" 2>&1 | grep -q ': no symbols$' || problem "$name still has symbols"
    [ -s "$program.debug" ] || problem "$name's symbols are not kept in $program.debug"
    "$objdump" -h "$program" | grep -q '\.gnu_debuglink' || problem "$name does not link to its symbols"
    echo "$name: $(stat -c %s "$program") bytes, symbols in $(basename "$program").debug ($(stat -c %s "$program.debug") bytes)"
  fi
done
[ $fail = 0 ] && echo "resources passed"
exit $fail
