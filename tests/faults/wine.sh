#!/usr/bin/env bash
# tests/faults/wine.sh TRACKS2PLT.EXE HOLD_OPEN.EXE
#
# The Windows tracks2plt under Wine against real faults: a disk that fills up,
# outputs that cannot be created (read-only, a folder, open in another
# program), inputs that cannot be read (missing, unreadable, open for writing in
# another program), a folder without tracks.bin, paths of 260 characters or
# more, Cyrillic folder and file names, and a folder's files in Windows' order. Paths are given as Windows paths on drive Z:. Each
# case checks the message and exit status, that nothing claims success, that
# what must not change did not (inputs byte for byte), and reads back with
# GPSBabel what was converted. Cases that cannot be staged here are skipped.
#
# Under Wine as root the read-only attribute (Wine keeps it as the file's
# write permission bits) does not stop writing; that case runs as an
# unprivileged user in a Wine prefix of its own.
set -uo pipefail
program=$1 program_kind=wine
holder=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
cd "$scratch"

# --- The disk fills up -------------------------------------------------------

begin "disk fills up in the middle of the output"
if mount_tmpfs full size=1m; then
  make_track full/tracks.bin 60000
  one_point full/next.bin
  mkdir roomy && cp full/tracks.bin roomy/
  keep full/tracks.bin full/next.bin
  run "$(w full/tracks.bin)" "$(w full/next.bin)"
  expect_report 1 "$(w full/tracks_bin.plt)" "$says_write_error"
  unchanged
  [ ! -e full/next_bin.plt ] || problem "the batch went on after the error"
  run "$(w roomy/tracks.bin)"
  expect 0 ""
  reads_back roomy/tracks.bin roomy/tracks_bin.plt
  # The points written before the error are the first points of the track.
  partial_output_is_start full/tracks_bin.plt roomy/tracks_bin.plt
  end
else
  skip "$why"
fi

begin "disk is full before the output's final write"
if mount_tmpfs tiny size=64k; then
  one_point tiny/tracks.bin
  fill_up tiny
  keep tiny/tracks.bin
  run "$(w tiny/tracks.bin)"
  expect_report 1 "$(w tiny/tracks_bin.plt)" "$says_write_error"
  unchanged
  end
else
  skip "$why"
fi

# --- The output cannot be created ----------------------------------------------

begin "output has the read-only attribute (as an unprivileged user)"
if as_unprivileged_ok; then
  mkdir attr && chmod 777 attr && one_point attr/tracks.bin && echo "kept" >attr/tracks_bin.plt
  chmod 444 attr/tracks_bin.plt
  keep attr
  run --unprivileged "$(w attr/tracks.bin)"
  expect_report 1 "$(w attr/tracks_bin.plt)" "$says_cannot_create"
  unchanged
  end
else
  skip "no setpriv or no user $unprivileged"
fi

begin "output is an immutable file"
mkdir immutable && one_point immutable/tracks.bin && echo "kept" >immutable/tracks_bin.plt
if why=$(chattr +i immutable/tracks_bin.plt 2>&1); then
  keep immutable
  run "$(w immutable/tracks.bin)"
  expect_report 1 "$(w immutable/tracks_bin.plt)" "$says_cannot_create"
  unchanged
  chattr -i immutable/tracks_bin.plt
  end
else
  skip "chattr +i: $why"
fi

begin "output is on a read-only file system"
if mount_tmpfs card size=64k,mode=755; then
  one_point card/tracks.bin
  mount -o remount,ro card
  keep card
  run "$(w card/tracks.bin)"
  expect_report 1 "$(w card/tracks_bin.plt)" "$says_cannot_create"
  unchanged
  end
else
  skip "$why"
fi

begin "output is a folder"
mkdir -p folder/tracks_bin.plt && one_point folder/tracks.bin && echo "kept" >folder/tracks_bin.plt/note
keep folder
run "$(w folder/tracks.bin)"
expect_report 1 "$(w folder/tracks_bin.plt)" "$says_cannot_create"
unchanged
end

begin "output is open in another program"
mkdir viewed && one_point viewed/tracks.bin && echo "kept" >viewed/tracks_bin.plt
if hold read viewed/tracks_bin.plt; then
  keep viewed
  run "$(w viewed/tracks.bin)"
  expect_report 1 "$(w viewed/tracks_bin.plt)" "$says_cannot_create"
  unchanged
  release
  end
else
  skip "$why"
fi

# The output's name leads to the input itself: creating the output must not
# empty the input it is about to read.
for link in "ln" "ln -s"; do
  begin "output is the input itself ($link)"
  rm -rf same && mkdir same && make_track same/tracks.bin 20 && (cd same && $link tracks.bin tracks_bin.plt)
  keep same
  run "$(w same/tracks.bin)"
  expect_report 1 "$(w same/tracks_bin.plt)" "$says_cannot_create"
  unchanged
  end
done

# --- The input cannot be read --------------------------------------------------

# Each case: its name, the path given (under "in"), and how to stage it.
input_cases=(
  "missing file|in/tracks.bin|:"
  "missing folder|in/gone/tracks.bin|:"
)
for entry in "${input_cases[@]}"; do
  IFS='|' read -r name path stage <<<"$entry"
  begin "input is $name"
  rm -rf in && mkdir in
  eval "$stage"
  keep in
  run "$(w "$path")"
  expect_report 1 "$(w "$path")" "$says_cannot_open"
  unchanged
  end
done

begin "input is a folder without tracks.bin"
rm -rf in && mkdir -p in/tracks.bin
keep in
run "$(w in/tracks.bin)"
expect 1 "tracks2plt: $(w in/tracks.bin): $says_no_tracks_bin"
unchanged
end

begin "input is unreadable (as an unprivileged user)"
if as_unprivileged_ok; then
  rm -rf in && mkdir in && chmod 777 in && one_point in/tracks.bin && chmod 000 in/tracks.bin
  keep in
  run --unprivileged "$(w in/tracks.bin)"
  expect_report 1 "$(w in/tracks.bin)" "$says_cannot_open"
  unchanged
  end
else
  skip "no setpriv or no user $unprivileged"
fi

begin "input is open for writing in another program"
rm -rf in && mkdir in && one_point in/tracks.bin
if hold write in/tracks.bin; then
  keep in
  run "$(w in/tracks.bin)"
  expect_report 1 "$(w in/tracks.bin)" "$says_cannot_open"
  unchanged
  release
  # Once the other program has closed it, the file converts.
  run "$(w in/tracks.bin)"
  expect 0 ""
  reads_back in/tracks.bin in/tracks_bin.plt
  end
else
  skip "$why"
fi

# --- Long paths ----------------------------------------------------------------

# long_path LENGTH: a path under "long" whose Windows form has LENGTH
# characters and ends in ".bin", in folders of at most 100 characters.
long_path() {
  local base
  base=$(w long)
  local left=$(($1 - ${#base} - 1 - 4)) path=long part
  while [ "$left" -gt 101 ]; do
    part=$(printf '%0100d' 0)
    path=$path/$part
    left=$((left - 101))
  done
  part=$(printf "%0${left}d" 0)
  echo "$path/$part.bin"
}

# Each case: the input path's length in Windows characters, and what follows:
# the output path is 4 characters longer.
for entry in "255 converts" "256 output" "259 output" "260 input" "300 input"; do
  length=${entry%% *} outcome=${entry#* }
  begin "input path of $length characters"
  rm -rf long
  input=$(long_path "$length")
  mkdir -p "$(dirname "$input")"
  one_point "$input"
  [ "$(w "$input" | wc -c)" = "$length" ] || problem "staged a path of $(w "$input" | wc -c) characters"
  keep long
  run "$(w "$input")"
  if [ "$outcome" = converts ]; then
    expect 0 ""
    reads_back "$input" "${input%.bin}_bin.plt"
  else
    if [ "$outcome" = output ]; then
      expect_report 1 "$(w "${input%.bin}_bin.plt")" "$says_cannot_create"
    else
      expect_report 1 "$(w "$input")" "$says_cannot_open"
    fi
    unchanged
  fi
  end
done

# --- Names ---------------------------------------------------------------------

begin "Cyrillic folder and file names"
mkdir -p "Треки Руссы"
make_track "Треки Руссы/трек.bin" 300
keep "Треки Руссы/трек.bin"
run "$(w "Треки Руссы/трек.bin")"
expect 0 ""
unchanged
description=$(w "Треки Руссы/трек_bin.plt")
# Line 5 holds the output's path in the program's code page.
if ! [ "$(sed -n 5p "Треки Руссы/трек_bin.plt")" = "$(printf '0,5,255,%s,0,0,2,8421376\r' "$description" | iconv -f UTF-8 -t CP1251)" ]; then
  problem "line 5: $(sed -n 5p "Треки Руссы/трек_bin.plt" | iconv -f CP1251 -t UTF-8)"
fi
reads_back "Треки Руссы/трек.bin" "Треки Руссы/трек_bin.plt" windows-1251
# GPSBabel takes the description as the track's name.
name=$(gpsbabel -t -i ozi,codec=windows-1251 -f "Треки Руссы/трек_bin.plt" -o gpx -F - | sed -n 's:.*<name>\(.*\)</name>.*:\1:p' | head -1)
[ "$name" = "$description" ] || problem "GPSBabel reads the track's name as '$name'"
end

# A folder's tracks.bin files in the order Windows Explorer shows their paths
# (numbers as numbers), the order the native build gives too
# (path_order_test.cpp holds these names among others).
begin "a folder's files in Windows' order of their paths"
in_order=('#1' '(x)' '1a' 'a!b' 'a$b' 'a%b' 'a&b' 'a,b' 'a;b' 'a@b' 'a[b' 'a^b' 'a{b' 'a~b' 'a+b' 'a=b' 'ab'
  "a'b" 'a-c' 'apple' 'day 1' 'day.1' 'day_1' 'day1' 'day-1' 'Day2' 'day10' 'Zebra' 'Дача' 'дом' 'ёж' 'Ель')
rm -rf ordered && mkdir ordered
for ((i = ${#in_order[@]} - 1; i >= 0; i--)); do
  mkdir "ordered/${in_order[i]}" && one_point "ordered/${in_order[i]}/tracks.bin"
done
run -f geojson -o - "$(w ordered)"
[ "$status" = 0 ] || problem "exit status $status: $err"
walked=$(grep -o '"name":"[^"]*"' <<<"$out" | sed 's/.*\\\\ordered\\\\//; s/\\\\tracks\.bin"$//')
[ "$walked" = "$(printf '%s\n' "${in_order[@]}")" ] || problem "walked in the order: $(tr '\n' '|' <<<"$walked")"
end

finish
