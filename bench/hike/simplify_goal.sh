#!/usr/bin/env bash
# bench/hike/simplify_goal.sh TRACKS2PLT [POINTS]
#
# tracks2plt --simplify 5 beside GPSBabel's simplify filter at the same
# tolerance (crosstrack, error=0.005k) on a real-looking hike of POINTS
# points (100,000 by default; make_hike.py): both read the same points,
# GPSBabel from tracks2plt's GPX of the whole track. Prints the points each
# keeps and the largest distance of a point left out from the line kept,
# measured on the track's own coordinates (dropped_distance.py). Exits 1 when
# tracks2plt keeps more points than GPSBabel, or leaves out a point farther
# than 5 m from its line.
set -euo pipefail
tracks2plt=$(realpath "$1") points=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-hike-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# points_of FILE.gpx: its track points as CSV.
points_of() {
  LC_ALL=C awk 'BEGIN { print "Latitude,Longitude" }
    /<trkpt / { lat = $0; sub(/.*lat="/, "", lat); sub(/".*/, "", lat)
                lon = $0; sub(/.*lon="/, "", lon); sub(/".*/, "", lon); print lat "," lon }' "$1"
}

python3 "$here/make_hike.py" "$points" hike.bin
"$tracks2plt" -f gpx -o every.gpx hike.bin
gpsbabel -i gpx -f every.gpx -x simplify,crosstrack,error=0.005k -o gpx -F gpsbabel.gpx
"$tracks2plt" --simplify 5 -f gpx -o ours.gpx hike.bin 2>/dev/null
points_of ours.gpx >ours.csv
points_of gpsbabel.gpx >gpsbabel.csv

ours=$(python3 "$here/dropped_distance.py" hike.bin ours.csv --within 5)
theirs=$(python3 "$here/dropped_distance.py" hike.bin gpsbabel.csv)
echo "hike of $points points, tolerance 5 m"
echo "tracks2plt --simplify 5:                      $ours"
echo "GPSBabel simplify,crosstrack,error=0.005k:    $theirs"
kept() { echo "${1%% of *}"; }
if [ "$(kept "$ours")" -gt "$(kept "$theirs")" ]; then
  echo "simplify_goal: tracks2plt keeps more points than GPSBabel" >&2
  exit 1
fi
