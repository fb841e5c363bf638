#!/usr/bin/env bash
# Checks that each Windows program needs only DLLs that ship with Windows (the
# C++ runtime, libgcc and winpthread are linked in).
#   imports.sh OBJDUMP PROGRAM.exe...
set -uo pipefail
objdump=$1
shift
system='^(kernel32|user32|gdi32|opengl32|glu32|winmm|msvcrt|advapi32|shell32|ole32)\.dll$'
fail=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  echo "$(basename "$program"): $(echo $dlls)"
  others=$(grep -Ev "$system" <<<"$dlls")
  [ -z "$others" ] || { echo "FAIL: $(basename "$program") needs $(echo $others)"; fail=1; }
done
exit $fail
