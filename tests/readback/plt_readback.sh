#!/usr/bin/env bash
# plt_readback.sh TRACK.bin FILE.plt [CODEC]
#
# Reads FILE.plt back with GPSBabel's OziExplorer reader and compares its track
# points with TRACK.bin decoded here, independently of the converter: the same
# number of points, in the same order, each coordinate within 1e-6 degrees.
# CODEC is the reader's code page for the texts (windows-1251 where the path in
# the header is Cyrillic). Prints what differs; exits 1 when anything does.
set -uo pipefail
track=$1 plt=$2 codec=${3:-}
format=ozi
if [ -n "$codec" ]; then format="ozi,codec=$codec"; fi

# The points of the track, decoded from its bytes (od, one record a line):
# none when the header record's word 0 is zero (bytes the file lacks count as
# zero); otherwise one per complete 8-byte record after the header whose two
# 31-bit codes are both nonzero, latitude from word 1 and longitude from
# word 0, each code * 360 / (2^32 - 1). A trailing piece shorter than a
# record is no point. They are compared with the coordinates GPSBabel reads.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
gpsbabel -t -i "$format" -f "$plt" -o unicsv -F - 2>"$errors" |
  TRACK=$track LC_ALL=C awk -F, -v plt="$plt" '
    function code(at) { return $at + 256 * $(at + 1) + 65536 * $(at + 2) + 16777216 * ($(at + 3) % 128) }
    BEGIN {
      decode = "od -An -v -tu1 -w8 -- \"$TRACK\""
      FS = " "
      while ((decode | getline) > 0) {
        if (++records == 1) { tracks = ($1 + $2 + $3 + $4) > 0; continue }
        if (!tracks || NF < 8) continue
        lon = code(1); lat = code(5)
        if (lat != 0 && lon != 0) { expected++; want_lat[expected] = lat * 360 / 4294967295; want_lon[expected] = lon * 360 / 4294967295 }
      }
      close(decode)
      FS = ","
    }
    { sub(/\r$/, "") }
    NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i
              if (!("Latitude" in column) || !("Longitude" in column)) { print "plt_readback: " plt ": no coordinates read"; bad = 1; exit }
              next }
    { n = NR - 1
      if (n > expected) { if (++extra <= 3) print "plt_readback: " plt ": point " n " invented: " $column["Latitude"] "," $column["Longitude"]; next }
      read_points = n
      dlat = $column["Latitude"] - want_lat[n]; dlon = $column["Longitude"] - want_lon[n]
      if (dlat < -1e-6 || dlat > 1e-6 || dlon < -1e-6 || dlon > 1e-6) {
        if (++wrong <= 3) printf "plt_readback: %s: point %d reads %s,%s, the track holds %.9f,%.9f\n", plt, n, $column["Latitude"], $column["Longitude"], want_lat[n], want_lon[n]
      } }
    END { if (bad) exit 1
          if (read_points + extra != expected + 0) print "plt_readback: " plt ": " read_points + extra " points read, the track holds " expected + 0
          exit (wrong || extra || read_points + 0 != expected + 0) }
  ' >&2
status=("${PIPESTATUS[@]}")
if [ "${status[0]}" != 0 ]; then
  echo "plt_readback: GPSBabel cannot read $plt:" >&2
  cat "$errors" >&2
  exit 1
fi
[ "${status[1]}" = 0 ]
