#!/usr/bin/env bash
# geo_readback.sh TRACK.bin FILE.gpx|FILE.kml|FILE.geojson [NAME]
#
# Independent readers take FILE back, and each must find TRACK.bin's points
# (points_match.sh, with the latitudes above 90 degrees left out):
#   - xmllint finds a GPX or KML file well-formed; jq parses a GeoJSON one;
#   - GDAL (ogrinfo) reads the track's geometry: one feature when the track
#     holds tracks, none when it holds none; with NAME, the feature's name;
#   - GPSBabel reads the GPX and KML track (a KML Point and a GPX wpt, the
#     track of one point, as a waypoint).
# Prints what differs; exits 1 when anything does.
set -uo pipefail
track=$1 file=$2 name=${3-}
here=$(dirname "$0")
failed=0
fail() { echo "geo_readback: $file: $*" >&2; failed=1; }

case $file in
  *.gpx) format=gpx layer=tracks ;;
  *.kml) format=kml layer= ;;
  *.geojson) format=geojson layer= ;;
  *) fail "no GPX, KML or GeoJSON name"; exit 1 ;;
esac
# A track of one point is a waypoint in GPX, a Point in KML.
single=0
if grep -q '<wpt \|<Point>' "$file"; then single=1; fi
if [ "$format" = gpx ] && [ "$single" = 1 ]; then layer=waypoints; fi

if [ "$format" = geojson ]; then
  jq -e 'type == "object"' "$file" >/dev/null 2>&1 || fail "jq cannot parse it"
else
  why=$(xmllint --noout "$file" 2>&1) || fail "xmllint: $(head -3 <<<"$why")"
fi

# GDAL: every feature of the track's layer, its name and its geometry in WKT
# (LINESTRING, MULTILINESTRING or POINT, x y pairs) turned into points.
ogr=$(mktemp)
trap 'rm -f "$ogr"' EXIT
if [ -n "$layer" ]; then what=("$file" "$layer"); else what=(-al "$file"); fi
if ! LC_ALL=C ogrinfo -ro -q "${what[@]}" >"$ogr" 2>&1; then
  fail "GDAL cannot read it: $(head -3 "$ogr")"
fi
features=$(grep -c '^OGRFeature(' "$ogr")
has_tracks=$(od -An -tu1 -N4 -- "$track" | awk '{ print ($1 + $2 + $3 + $4 > 0) }')
[ "$features" = "${has_tracks:-0}" ] || fail "GDAL reads $features features, the track makes ${has_tracks:-0}"
if [ -n "$name" ] && [ "$features" = 1 ]; then
  read_name=$(sed -n 's/^  [Nn]ame (String) = //p' "$ogr")
  [ "$read_name" = "$name" ] || fail "GDAL reads the name '$read_name', not '$name'"
fi
LC_ALL=C awk '
  BEGIN { print "Latitude,Longitude" }
  /^  (MULTI)?(LINESTRING|POINT) / && !/EMPTY/ {
    text = $0
    sub(/^[^(]*\(+/, "", text); sub(/\)+$/, "", text)
    count = split(text, pairs, /\)?, *\(?/)
    for (i = 1; i <= count; i++) { split(pairs[i], xy, " "); print xy[2] "," xy[1] }
  }' "$ogr" | bash "$here/points_match.sh" "$track" "$file (GDAL)" geo || failed=1

if [ "$format" != geojson ]; then
  # GPSBabel reads one kind of data at a time.
  kind=-t
  if [ "$single" = 1 ]; then kind=-w; fi
  errors=$(mktemp)
  gpsbabel "$kind" -i "$format" -f "$file" -o unicsv -F - 2>"$errors" |
    bash "$here/points_match.sh" "$track" "$file (GPSBabel)" geo
  status=("${PIPESTATUS[@]}")
  [ "${status[0]}" = 0 ] || fail "GPSBabel cannot read it: $(head -3 "$errors")"
  [ "${status[1]}" = 0 ] || failed=1
  rm -f "$errors"
fi
exit "$failed"
