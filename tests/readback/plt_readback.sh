#!/usr/bin/env bash
# plt_readback.sh TRACK.bin FILE.plt [CODEC]
#
# Reads FILE.plt back with GPSBabel's OziExplorer reader and compares its track
# points with TRACK.bin decoded here, independently of the converter: the same
# number of points, in the same order, each coordinate within 1e-6 degrees.
# CODEC is the reader's code page for the texts (windows-1251 where the path in
# the header is Cyrillic). Prints what differs; exits 1 when anything does.
set -euo pipefail
track=$1 plt=$2 codec=${3:-}
format=ozi
if [ -n "$codec" ]; then format="ozi,codec=$codec"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The points of the track: none when the header record's word 0 is zero (bytes
# the file lacks count as zero); otherwise one per complete 8-byte record after
# the header whose two 31-bit codes are both nonzero, as latitude (word 1) and
# longitude (word 0), each code * 360 / (2^32 - 1). A trailing piece shorter
# than a record is no point.
size=$(stat -c %s "$track")
records=$(( size >= 8 ? (size - 8) / 8 : 0 ))
if head -c 4 "$track" | od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) if ($i != 0) found = 1 } END { exit !found }'; then
  tail -c +9 "$track" | head -c $((records * 8)) | od -An -v -tu4 -w8 --endian=little |
    LC_ALL=C awk '{ lon = $1 % 2147483648; lat = $2 % 2147483648
           if (lat != 0 && lon != 0) printf "%.10f,%.10f\n", lat * 360 / 4294967295, lon * 360 / 4294967295 }' \
    >"$work/expected"
else
  : >"$work/expected"
fi

if ! gpsbabel -t -i "$format" -f "$plt" -o unicsv -F "$work/read.csv" 2>"$work/gpsbabel.err"; then
  echo "plt_readback: GPSBabel cannot read $plt:" >&2
  cat "$work/gpsbabel.err" >&2
  exit 1
fi

LC_ALL=C awk -F, -v plt="$plt" '
  FILENAME == ARGV[1] { lat[++expected] = $1; lon[expected] = $2; next }
  { sub(/\r$/, "") }
  FNR == 1 { for (i = 1; i <= NF; i++) column[$i] = i
             if (!("Latitude" in column) || !("Longitude" in column)) { print "plt_readback: " plt ": no coordinates read"; bad = 1; exit }
             next }
  { n = FNR - 1
    if (n > expected) { if (++extra <= 3) print "plt_readback: " plt ": point " n " invented: " $column["Latitude"] "," $column["Longitude"]; next }
    dlat = $column["Latitude"] - lat[n]; dlon = $column["Longitude"] - lon[n]
    if (dlat < -1e-6 || dlat > 1e-6 || dlon < -1e-6 || dlon > 1e-6) {
      if (++wrong <= 3) print "plt_readback: " plt ": point " n " reads " $column["Latitude"] "," $column["Longitude"] ", the track holds " lat[n] "," lon[n]
    }
    read_points = n }
  END { if (bad) exit 1
        if (read_points + 0 != expected) print "plt_readback: " plt ": " read_points + 0 " points read, the track holds " expected
        exit (wrong || extra || read_points + 0 != expected) }
' "$work/expected" "$work/read.csv" >&2 || exit 1
