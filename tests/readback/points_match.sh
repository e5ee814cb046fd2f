#!/usr/bin/env bash
# points_match.sh TRACK.bin LABEL [geo] <POINTS.csv
#
# Compares the points a reader read back from a converted file (CSV on
# standard input: a header line naming the Latitude and Longitude columns,
# then one point a line, in the file's order) with TRACK.bin decoded here,
# independently of the converter: the same number of points, in the same
# order, each coordinate within 1e-6 degrees. With geo (GPX, KML, GeoJSON),
# the points with a latitude above 90 degrees are not expected, and a
# longitude may be read as the same meridian 360 degrees lower (GPX writes
# 180 as -180). Prints what differs under LABEL; exits 1 when anything does.
set -uo pipefail
track=$1 label=$2 mode=${3:-plt}

# The points of the track, decoded from its bytes (od, one record a line):
# none when the header record's word 0 is zero (bytes the file lacks count as
# zero); otherwise one per complete 8-byte record after the header whose two
# 31-bit codes are both nonzero, latitude from word 1 and longitude from
# word 0, each code * 360 / (2^32 - 1). A trailing piece shorter than a
# record is no point.
TRACK=$track LC_ALL=C awk -F, -v label="$label" -v geo="$([ "$mode" = geo ] && echo 1 || echo 0)" '
  function code(at) { return $at + 256 * $(at + 1) + 65536 * $(at + 2) + 16777216 * ($(at + 3) % 128) }
  BEGIN {
    decode = "od -An -v -tu1 -w8 -- \"$TRACK\""
    FS = " "
    while ((decode | getline) > 0) {
      if (++records == 1) { tracks = ($1 + $2 + $3 + $4) > 0; continue }
      if (!tracks || NF < 8) continue
      lon = code(1); lat = code(5)
      if (lat == 0 || lon == 0) continue
      if (geo && lat * 360 / 4294967295 > 90) continue
      expected++; want_lat[expected] = lat * 360 / 4294967295; want_lon[expected] = lon * 360 / 4294967295
    }
    close(decode)
    FS = ","
  }
  { sub(/\r$/, "") }
  NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i
            if (!("Latitude" in column) || !("Longitude" in column)) { print "points_match: " label ": no coordinates read"; bad = 1; exit }
            next }
  { n = NR - 1
    if (n > expected) { if (++extra <= 3) print "points_match: " label ": point " n " invented: " $column["Latitude"] "," $column["Longitude"]; next }
    read_points = n
    dlat = $column["Latitude"] - want_lat[n]; dlon = $column["Longitude"] - want_lon[n]
    if (geo && dlon < -359) dlon += 360
    if (dlat < -1e-6 || dlat > 1e-6 || dlon < -1e-6 || dlon > 1e-6) {
      if (++wrong <= 3) printf "points_match: %s: point %d reads %s,%s, the track holds %.9f,%.9f\n", label, n, $column["Latitude"], $column["Longitude"], want_lat[n], want_lon[n]
    } }
  END { if (bad) exit 1
        if (read_points + extra != expected + 0) print "points_match: " label ": " read_points + extra " points read, the track holds " expected + 0
        exit (wrong || extra || read_points + 0 != expected + 0) }
' >&2
