#!/usr/bin/env bash
# tests/readback/formats_readback_test.sh native|wine TRACKS2PLT
#
# tracks2plt --format gpx, kml and geojson over a set of tracks, each output
# read back by independent readers with the track's points and name
# (geo_readback.sh): the golden fixture and its golden files, the sample
# track, latitudes above 90 degrees, a single point, a track without points,
# a file without tracks, a path with characters to escape and a large random
# track. Under Wine, where every run costs seconds, one GPX of the sample
# track under a Cyrillic name shows that the Windows build writes the same.
set -uo pipefail
program_kind=$1 program=$2
source "$(dirname "$0")/../faults/lib.sh"
geo_readback=$repo/tests/readback/geo_readback.sh
cd "$scratch"

# reads_back_as TRACK FILE NAME: the readers take FILE back with TRACK's points and NAME.
reads_back_as() {
  local why
  why=$(bash "$geo_readback" "$@" 2>&1) || problem "read back: $why"
}

# converts FORMAT FILE STATUS ERR: tracks2plt --format FORMAT converts FILE
# (as given) beside itself with STATUS and ERR, and the readers take the
# output back, named FILE; the input stays as it was.
converts() {
  local format=$1 file=$2
  keep "$file"
  run --format "$format" "$file"
  expect "$3" "$4"
  unchanged
  reads_back_as "$file" "${file%.*}_bin.$format" "$file"
}

# beyond_pole TRACK: how many of TRACK's points have a latitude above 90 degrees.
beyond_pole() {
  od -An -v -tu1 -w8 -j8 -- "$1" | LC_ALL=C awk 'NF == 8 {
    lon = $1 + 256 * $2 + 65536 * $3 + 16777216 * ($4 % 128); lat = $5 + 256 * $6 + 65536 * $7 + 16777216 * ($8 % 128)
    if (lon && lat && lat * 360 / 4294967295 > 90) n++ } END { print n + 0 }'
}

if [ "$program_kind" = wine ]; then
  begin "the sample track as GPX under a Cyrillic name, by wine tracks2plt"
  cp "$repo/samples/tracks.bin" "трек.bin"
  keep "трек.bin"
  run -f gpx "$(windows_path "трек.bin")"
  expect 0 ""
  unchanged
  reads_back_as "трек.bin" "трек_bin.gpx" "$(windows_path "трек.bin")"
  end
  finish
fi

# The fixture of the golden files: a header, four points (one dropped, one
# beyond the pole, the last with the longitude that GPX writes as -180) and
# a 3-byte piece; the name they give the track.
printf '\001\000\000\000\000\000\000\000''\224\071\300\032\111\064\245\047''\000\000\000\200\111\064\245\047''\224\071\300\032\000\000\000\100''\377\377\377\377\001\000\000\000''\021\042\063' >golden.bin
golden_name='D:\Треки\"Север" & <юг>'"'"'s.bin'
# Latitude codes 2^30 (just above 90: left out), 2^30 - 1 (just below: kept),
# 2^31 - 1 (180: left out), and two ordinary points.
printf '\001\000\000\000\000\000\000\000''\224\071\300\032\111\064\245\047''\224\071\300\032\000\000\000\100''\224\071\300\032\377\377\377\077''\224\071\300\032\377\377\377\177''\225\071\300\032\112\064\245\047' >pole.bin
one_point one.bin
printf '\001\000\000\000\000\000\000\000' >empty.bin
no_tracks no_tracks.bin
cp "$repo/samples/tracks.bin" sample.bin
make_track large.bin 150000
escaped=$'a&b <"c\'d"> \xff.bin'
cp sample.bin "$escaped"

for format in gpx kml geojson; do
  begin "the golden $format file"
  reads_back_as golden.bin "$repo/tests/golden/two_points_one_dropped_one_beyond_a_pole_bin.$format" "$golden_name"
  end
  begin "golden.bin as $format"
  converts "$format" golden.bin 0 "$(says_bytes_left_over golden.bin 3)
$(says_left_out golden.bin 1)"
  end
  for name in sample one empty; do
    begin "$name.bin as $format"
    converts "$format" "$name.bin" 0 ""
    end
  done
  begin "large.bin as $format"
  converts "$format" large.bin 0 "$(says_left_out large.bin "$(beyond_pole large.bin)")"
  end
  begin "latitudes above 90 as $format"
  converts "$format" pole.bin 0 "$(says_left_out pole.bin 2)"
  end
  begin "no tracks as $format"
  converts "$format" no_tracks.bin 1 "tracks2plt: no_tracks.bin: $says_no_tracks"
  end
  begin "a name to escape as $format"
  keep "$escaped"
  run -f "$format" "$escaped"
  expect 0 ""
  unchanged
  # The byte that is no UTF-8 is read as U+FFFD. (GPSBabel opens no file
  # whose name is not UTF-8: it reads a copy.)
  cp "${escaped%.*}_bin.$format" "escaped.$format"
  reads_back_as "$escaped" "escaped.$format" $'a&b <"c\'d"> \xef\xbf\xbd.bin'
  end
done

finish
