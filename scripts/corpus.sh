#!/usr/bin/env bash
# Fetches the real XM modules the tests and benchmarks play: eight modules taken
# unchanged from Debian game packages (their licences are in each package's
# copyright file), named <package>__<file> in DEST (default build/xm-corpus).
#   scripts/corpus.sh [DEST]
# Quick when DEST already holds them. When they cannot be had (no network, no
# package lists), DEST/UNAVAILABLE says why and the tests that need them are
# reported as skipped; this script still exits 0 so the other tests run.
set -uo pipefail
cd "$(dirname "$0")/.."
dest=${1:-build/xm-corpus}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# <package>__<file>  sha256 (the files every golden hash was reviewed against)
MODULES=(
  "ballz-data__finalman-quickie.xm ed5f3aaa3cfe2384405a32a30193e77035d31f0f9d37def4ea048bf3413f7a58"
  "bomberclone-data__cerror-bomberclone_numero_2.xm 21eb1d1be0358a82a7aa7aef3af3ebd7c6752e7ae32c0b8f0cf2b28e03028808"
  "gemdropx__hr_suds.xm 11a7e5b1d8122194ab9a8037fda07f606dd4115ae650a8847589cb1929dd42cd"
  "heroes-sound-tracks__endscroll.xm 4edb90e5fbc8f3b5b6488f25e486d0f069f4ea4fff62d77271209e1dabf952ac"
  "heroes-sound-tracks__heroes02.xm ca56fe01b928cf4c05b9a6aac045ff1d828d2d5935d102216e9a254155722c83"
  "njam-data__dali.xm 4d2d66edf5a20028dc9f80d644d084193b3779d887f177f369ad48567a95b9ab"
  "pekka-kana-2-data__song08.xm f8d4d74c57d5642f93aa3065fd70743deac9119ca6dd67ba4558822d89bf4006"
  "vor__mph.xm aa73e3cb3a6592054ddf65591b92aff09db902f0081ea1caa23b67c5e44ed4e1"
)

# The modules not yet in DEST with the right contents.
missing() {
  for entry in "${MODULES[@]}"; do
    set -- $entry
    [ "$(sha256sum "$dest/$1" 2>/dev/null | cut -d' ' -f1)" = "$2" ] || echo "$1"
  done
}

unavailable() {
  echo "$1" >"$dest/UNAVAILABLE"
  echo "corpus.sh: XM corpus unavailable: $1" >&2
  echo "corpus.sh: the tests that need it will be skipped" >&2
  exit 0
}

todo=$(missing)
if [ -z "$todo" ]; then
  rm -f "$dest/UNAVAILABLE"
  exit 0
fi
packages=$(for m in $todo; do echo "${m%%__*}"; done | sort -u)

debs="$dest/debs"
mkdir -p "$debs"
download() { (cd "$debs" && apt-get download $packages) >"$debs/download.log" 2>&1; }
echo "Fetching the XM corpus: $(echo $packages)"
if ! download; then
  # A fresh machine may have no package lists yet; only root can fetch them.
  if ! { [ "$(id -u)" -eq 0 ] && apt-get update -qq >/dev/null 2>&1 && download; }; then
    unavailable "apt-get download $(echo $packages) failed: $(tail -n 1 "$debs/download.log" | tr -d '\r')"
  fi
fi

for p in $packages; do
  deb=$(ls "$debs/${p}"_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || unavailable "no .deb of $p was downloaded"
  root="$debs/$p.root"
  rm -rf "$root"
  dpkg -x "$deb" "$root" || unavailable "cannot unpack $deb"
  for m in $todo; do
    [ "${m%%__*}" = "$p" ] || continue
    found=$(find "$root" -type f -name "${m#*__}" | head -n 1)
    [ -n "$found" ] && cp "$found" "$dest/$m.part" && mv "$dest/$m.part" "$dest/$m"
  done
  rm -rf "$root"
done

todo=$(missing)
[ -z "$todo" ] || unavailable "not found with the expected contents in the packages: $(echo $todo)"
rm -f "$dest/UNAVAILABLE"
rm -rf "$debs"
echo "XM corpus ready in $dest"
