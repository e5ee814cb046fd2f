#!/usr/bin/env bash
# tests/readback/readback_test.sh native|wine TRACKS2PLT
#
# GPSBabel reads back every PLT that tracks2plt writes from a set of tracks,
# with the same points as the track holds (plt_readback.sh): the golden
# fixture and its golden file, the sample track, edge codes, tracks whose
# points are all dropped or that hold none, and a large random track.
set -uo pipefail
program_kind=$1 program=$2
source "$(dirname "$0")/../faults/lib.sh"
cd "$scratch"

# path FILE: FILE as the program takes it.
path() { if [ "$program_kind" = wine ]; then windows_path "$1"; else echo "$1"; fi; }

# The golden fixture: a header, three points (one dropped) and a 3-byte piece.
printf '\001\000\000\000\000\000\000\000''\224\071\300\032\111\064\245\047''\000\000\000\200\111\064\245\047''\377\377\377\377\001\000\000\000''\021\042\063' >golden.bin
# Codes at the edges: bit 31 alone (dropped), all 31 bits (180), 1 (0.000000),
# 2^30 (just over 90), and the header's bit 31 alone meaning tracks present.
printf '\000\000\000\200\000\000\000\000''\377\377\377\177\377\377\377\377''\001\000\000\000\001\000\000\000''\000\000\000\100\000\000\000\100''\001\000\000\200\001\000\000\200''\000\000\000\000\170\126\064\022' >edges.bin
printf '\001\000\000\000\000\000\000\000''\000\000\000\200\111\064\245\047''\111\064\245\047\000\000\000\000' >all_dropped.bin
no_tracks no_tracks.bin
cp "$repo/samples/tracks.bin" sample.bin
make_track large.bin 150000

begin "the golden file"
reads_back golden.bin "$repo/tests/golden/three_points_one_dropped_bin.plt"
end

for name in golden edges all_dropped sample large no_tracks; do
  begin "$name.bin converted by $program_kind tracks2plt"
  keep "$name.bin"
  run "$(path "$name.bin")"
  if [ "$name" = no_tracks ]; then
    expect 1 "tracks2plt: $(path "$name.bin"): $says_no_tracks"
  elif [ "$name" = golden ]; then
    expect 0 "$(says_bytes_left_over "$(path "$name.bin")" 3)"
  else
    expect 0 ""
  fi
  unchanged
  reads_back "$name.bin" "${name}_bin.plt"
  end
done

finish
