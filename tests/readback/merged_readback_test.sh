#!/usr/bin/env bash
# tests/readback/merged_readback_test.sh native|wine TRACKS2PLT
#
# Several files converted into one with -o, in every format, read back by
# independent readers file by file and in order, each against its input
# decoded independently (points_match.sh): GPSBabel reads the PLT and finds
# one segment per file; GDAL reads the GPX (also checked against the GPX 1.1
# schema by xmllint), KML and GeoJSON and finds one feature per file, named
# after it. A missing file and a file without tracks among them are told and
# left out. The same files, simplified, must keep within the tolerance.
set -uo pipefail
program_kind=$1 program=$2
source "$(dirname "$0")/../faults/lib.sh"
here=$repo/tests/readback
cd "$scratch"

# path FILE: FILE as the program takes it.
path() { if [ "$program_kind" = wine ]; then windows_path "$1"; else echo "$1"; fi; }

make_track large.bin 20000
cp "$repo/samples/tracks.bin" sample.bin
one_point one.bin
# Latitude codes 2^30 (just above 90) and 2^31 - 1 (180) among ordinary points.
printf '\001\000\000\000\000\000\000\000''\224\071\300\032\111\064\245\047''\224\071\300\032\000\000\000\100''\224\071\300\032\377\377\377\177''\225\071\300\032\112\064\245\047' >pole.bin
no_tracks no_tracks.bin
given=(large.bin sample.bin one.bin pole.bin no_tracks.bin missing.bin)
arguments=()
for file in "${given[@]}"; do arguments+=("$(path "$file")"); done

# The messages of the run: the missing file and the one without tracks, and
# in GPX, KML and GeoJSON the points above 90 degrees of the others.
expected_messages() {
  local format=$1 file
  for file in "${given[@]}"; do
    case $file in
      missing.bin) echo "tracks2plt: $(path "$file"): $says_cannot_open: REASON" ;;
      no_tracks.bin) echo "tracks2plt: $(path "$file"): $says_no_tracks" ;;
      large.bin | pole.bin)
        if [ "$format" != plt ]; then
          local above
          above=$(od -An -v -tu1 -w8 -j8 -- "$file" | LC_ALL=C awk 'NF == 8 {
            lon = $1 + 256 * $2 + 65536 * $3 + 16777216 * ($4 % 128); lat = $5 + 256 * $6 + 65536 * $7 + 16777216 * ($8 % 128)
            if (lon && lat && lat * 360 / 4294967295 > 90) n++ } END { print n + 0 }')
          [ "$above" = 0 ] || says_left_out "$(path "$file")" "$above"
        fi ;;
    esac
  done
}

# merges FORMAT: converts the given files into merged.FORMAT; checks the
# status and the messages (the system's reason replaced by REASON).
merges() {
  run -f "$1" -o "$(path "merged.$1")" "${arguments[@]}"
  [ "$status" = 1 ] || problem "exit status $status, expected 1"
  [ -z "$out" ] || problem "standard output: $out"
  local told
  told=$(sed "s/\(: $says_cannot_open\): .*/\1: REASON/" <<<"$err")
  [ "$told" = "$(expected_messages "$1")" ] || problem "messages: '$told', expected '$(expected_messages "$1")'"
}

# matches TRACK LABEL [geo] <POINTS.csv: the points read back are TRACK's.
matches() {
  bash "$here/points_match.sh" "$@" || problem "$2 differs from its input"
}

# The features GDAL reads from FILE (one layer, or every layer with -al):
# one file per feature, feature.N, its name on the first line and its
# points after a Latitude,Longitude line.
gdal_features() {
  rm -f feature.*
  LC_ALL=C ogrinfo -ro -q "$@" >ogr.txt 2>&1 || { problem "GDAL cannot read $1: $(head -3 ogr.txt)"; return; }
  LC_ALL=C awk '
    /^OGRFeature\(/ { out = "feature." n++; print "" >out }
    /^  [Nn]ame \(String\) = / { name = $0; sub(/^  [Nn]ame \(String\) = /, "", name); print name >out }
    /^  (MULTI)?(LINESTRING|POINT) / && !/EMPTY/ {
      print "Latitude,Longitude" >out
      text = $0
      sub(/^[^(]*\(+/, "", text); sub(/\)+$/, "", text)
      count = split(text, pairs, /\)?, *\(?/)
      for (i = 1; i <= count; i++) { split(pairs[i], xy, " "); print xy[2] "," xy[1] >out }
    }' ogr.txt
}

# features_are FILE...: GDAL's features are those of FILE..., in order, named after them.
features_are() {
  local index=0 file name
  for file in "$@"; do
    if [ ! -e "feature.$index" ]; then
      problem "no feature $index for $file"
      return
    fi
    name=$(sed -n 2p "feature.$index")
    [ "$name" = "$(path "$file")" ] || problem "feature $index is named '$name', not '$(path "$file")'"
    tail -n +3 "feature.$index" | matches "$file" "feature $index of $format" geo
    index=$((index + 1))
  done
  [ ! -e "feature.$index" ] || problem "feature $index is more than the files"
}

begin "several files into one PLT, read back by GPSBabel, a segment per file"
merges plt
gpsbabel -t -i ozi -f merged.plt -o gpx -F merged_back.gpx 2>babel.txt || problem "GPSBabel cannot read it: $(head -3 babel.txt)"
rm -f segment.*
LC_ALL=C awk '
  /<trkseg>/ { out = "segment." n++; print "Latitude,Longitude" >out }
  /<trkpt / { lat = $0; sub(/.*lat="/, "", lat); sub(/".*/, "", lat)
              lon = $0; sub(/.*lon="/, "", lon); sub(/".*/, "", lon); print lat "," lon >out }' merged_back.gpx
index=0
for file in large.bin sample.bin one.bin pole.bin; do
  if [ -e "segment.$index" ]; then matches "$file" "segment $index" <"segment.$index"; else problem "no segment for $file"; fi
  index=$((index + 1))
done
[ ! -e "segment.$index" ] || problem "segment $index is more than the files"
end

for format in gpx kml geojson; do
  begin "several files into one $format, read back by GDAL, a feature per file"
  merges "$format"
  case $format in
    gpx)
      why=$(xmllint --noout --schema "$here/gpx11.xsd" merged.gpx 2>&1) || problem "not valid GPX 1.1: $(tail -3 <<<"$why")"
      # The file of one point is a waypoint, and waypoints come first.
      gdal_features merged.gpx waypoints
      features_are one.bin
      gdal_features merged.gpx tracks
      features_are large.bin sample.bin pole.bin ;;
    *)
      gdal_features -al "merged.$format"
      features_are large.bin sample.bin one.bin pole.bin ;;
  esac
  end
done

# Simplified to 5 m, each file's kept points are among its own, its first
# and last kept, and each point left out lies within 5 m of the line kept.
begin "several files into one GeoJSON, simplified to 5 m"
run --simplify 5 -f geojson -o "$(path simple.geojson)" "$(path large.bin)" "$(path sample.bin)"
[ "$status" = 0 ] || problem "exit status $status: $err"
gdal_features -al simple.geojson
index=0
for file in large.bin sample.bin; do
  tail -n +3 "feature.$index" >kept.csv
  why=$(python3 "$repo/bench/hike/dropped_distance.py" "$file" kept.csv --within 5 2>&1) || problem "$file: $why"
  index=$((index + 1))
done
end

finish
