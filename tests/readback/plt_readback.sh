#!/usr/bin/env bash
# plt_readback.sh TRACK.bin FILE.plt [CODEC]
#
# Reads FILE.plt back with GPSBabel's OziExplorer reader and compares its track
# points with TRACK.bin decoded independently of the converter
# (points_match.sh): the same number of points, in the same order, each
# coordinate within 1e-6 degrees.
# CODEC is the reader's code page for the texts (windows-1251 where the path in
# the header is Cyrillic). Prints what differs; exits 1 when anything does.
set -uo pipefail
track=$1 plt=$2 codec=${3:-}
format=ozi
if [ -n "$codec" ]; then format="ozi,codec=$codec"; fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
gpsbabel -t -i "$format" -f "$plt" -o unicsv -F - 2>"$errors" |
  bash "$(dirname "$0")/points_match.sh" "$track" "$plt"
status=("${PIPESTATUS[@]}")
if [ "${status[0]}" != 0 ]; then
  echo "plt_readback: GPSBabel cannot read $plt:" >&2
  cat "$errors" >&2
  exit 1
fi
[ "${status[1]}" = 0 ]
