#!/usr/bin/env bash
# bench/hike/outline_cost.sh LOOK_OUTLINE [POINTS...]
#
# The instructions a point the page's first look at a hike (make_hike.py)
# spends in its outline (measuring, bounding and drawing the track), counted
# by callgrind: look_outline (bench/look_outline.cpp, built by bench/'s
# CMake project) run with the outline and without it, each looking once and
# three times; what two more looks cost with it beyond what they cost
# without, over twice the points, so that loading the program and binding
# its libraries' functions on their first call count for neither. One line
# for each POINTS (2,000, 22,000 and 100,000 by default).
set -euo pipefail
look=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-outline-XXXXXX")
trap 'rm -rf "$work"' EXIT

# instructions FILE MODE LOOKS: the instructions callgrind counts over a run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$look" "$1" "$2" "$3" 2>"$work/log" >"$work/said"
  sed -n 's/^summary: //p' "$work/out"
}

for points in "${@:-2000 22000 100000}"; do
  for each in $points; do
    python3 "$here/make_hike.py" "$each" "$work/hike.bin"
    with1=$(instructions "$work/hike.bin" outline 1)
    drawn=$(cat "$work/said")
    with3=$(instructions "$work/hike.bin" outline 3)
    without1=$(instructions "$work/hike.bin" none 1)
    without3=$(instructions "$work/hike.bin" none 3)
    LC_ALL=C awk -v p="$each" -v w1="$with1" -v w3="$with3" -v n1="$without1" -v n3="$without3" -v d="$drawn" \
      'BEGIN { printf "hike of %d points: %.1f instructions a point in the outline (%s)\n", p, ((w3 - w1) - (n3 - n1)) / (2 * p), d }'
  done
done
