#!/usr/bin/env bash
# tests/faults/native.sh TRACKS2PLT
#
# tracks2plt against real faults of real files and file systems: a disk that
# fills up, outputs that cannot be created, inputs that cannot be read, a read
# error. Each case checks the message and exit status, that nothing claims
# success, that what must not change did not (inputs byte for byte), and reads
# back with GPSBabel what was converted. Mounting needs root; cases that
# cannot be staged here say so and are skipped.
set -uo pipefail
program=$1 program_kind=native
source "$(dirname "$0")/lib.sh"
cd "$scratch"

# --- The disk fills up -------------------------------------------------------

begin "disk fills up in the middle of the output"
if mount_tmpfs full size=1m; then
  # 480 KB of input leave room for a fifth of its 2.3 MB of output; a second
  # file shows that the batch ends at the error.
  make_track full/tracks.bin 60000
  one_point full/next.bin
  # The same track converted under the same name with room to spare.
  mkdir -p roomy/full && cp full/tracks.bin roomy/full/
  keep full/tracks.bin full/next.bin
  run full/tracks.bin full/next.bin
  expect_report 1 full/tracks_bin.plt "$says_write_error" "No space left on device"
  unchanged
  [ ! -e full/next_bin.plt ] || problem "the batch went on after the error"
  cd roomy
  run full/tracks.bin
  cd ..
  expect 0 ""
  written=$(stat -c %s full/tracks_bin.plt 2>/dev/null || echo 0)
  # What was written before the error is the start of the whole output.
  [ "$written" -gt 0 ] && [ "$written" -lt "$(stat -c %s roomy/full/tracks_bin.plt)" ] ||
    problem "$written bytes written to the full disk"
  cmp -s -n "$written" full/tracks_bin.plt roomy/full/tracks_bin.plt ||
    problem "the partial output differs from the start of the whole one"
  reads_back roomy/full/tracks.bin roomy/full/tracks_bin.plt
  end
else
  skip "$why"
fi

begin "disk is full before the output's final write"
if mount_tmpfs tiny size=64k; then
  one_point tiny/tracks.bin
  fill_up tiny
  keep tiny/tracks.bin
  run tiny/tracks.bin
  expect_report 1 tiny/tracks_bin.plt "$says_write_error" "No space left on device"
  unchanged
  end
else
  skip "$why"
fi

begin "standard output is a full device"
one_point one.bin
keep one.bin
status=0
"$program" -o - one.bin >/dev/full 2>"$scratch/.err" || status=$?
out= err=$(cat "$scratch/.err")
expect_report 1 "standard output" "$says_write_error" "No space left on device"
unchanged
end

# --- The output cannot be created ----------------------------------------------

begin "output is an immutable file"
mkdir immutable && one_point immutable/tracks.bin && echo "kept" >immutable/tracks_bin.plt
if why=$(chattr +i immutable/tracks_bin.plt 2>&1); then
  keep immutable
  run immutable/tracks.bin
  expect_report 1 immutable/tracks_bin.plt "$says_cannot_create"
  unchanged
  chattr -i immutable/tracks_bin.plt
  end
else
  skip "chattr +i: $why"
fi

begin "output is a folder"
mkdir -p folder/tracks_bin.plt && one_point folder/tracks.bin && echo "kept" >folder/tracks_bin.plt/note
keep folder
run folder/tracks.bin
expect_report 1 folder/tracks_bin.plt "$says_cannot_create"
unchanged
end

begin "output is on a read-only file system"
if mount_tmpfs card size=64k,mode=755; then
  one_point card/tracks.bin
  mount -o remount,ro card
  keep card
  run card/tracks.bin
  expect_report 1 card/tracks_bin.plt "$says_cannot_create"
  unchanged
  end
else
  skip "$why"
fi

for user_case in "read-only output file" "read-only folder"; do
  begin "$user_case (as an unprivileged user)"
  if ! as_unprivileged_ok; then
    skip "no setpriv or no user $unprivileged"
    continue
  fi
  rm -rf user && mkdir user && one_point user/tracks.bin
  if [ "$user_case" = "read-only output file" ]; then
    chmod 777 user && echo "kept" >user/tracks_bin.plt && chmod 444 user/tracks_bin.plt
  else
    chmod 555 user
  fi
  keep user
  run --unprivileged user/tracks.bin
  expect_report 1 user/tracks_bin.plt "$says_cannot_create"
  unchanged
  end
  chmod 755 user
done

# The output's name leads to the input itself: creating the output must not
# empty the input it is about to read.
for link in "ln" "ln -s"; do
  begin "output is the input itself ($link)"
  rm -rf same && mkdir same && make_track same/tracks.bin 20 && (cd same && $link tracks.bin tracks_bin.plt)
  keep same
  run same/tracks.bin
  expect_report 1 same/tracks_bin.plt "$says_cannot_create"
  unchanged
  end
done

# --- The input cannot be read --------------------------------------------------

# Each case: its name, the path given, and how to stage it in the folder "in"
# (run there); the last field says whether it runs as an unprivileged user.
input_cases=(
  "missing file|in/tracks.bin|:|"
  "missing folder|in/gone/tracks.bin|:|"
  "a dangling link|in/tracks.bin|ln -s gone.bin in/tracks.bin|"
  "an unreadable file|in/tracks.bin|one_point in/tracks.bin; chmod 000 in/tracks.bin|unprivileged"
  "a file in a folder without search permission|in/locked/tracks.bin|mkdir in/locked; one_point in/locked/tracks.bin; chmod 666 in/locked|unprivileged"
)
for entry in "${input_cases[@]}"; do
  IFS='|' read -r name path stage user <<<"$entry"
  begin "input is $name${user:+ (as an unprivileged user)}"
  if [ -n "$user" ] && ! as_unprivileged_ok; then
    skip "no setpriv or no user $unprivileged"
    continue
  fi
  rm -rf in && mkdir in && chmod 777 in
  eval "$stage"
  keep in
  if [ -n "$user" ]; then run --unprivileged "$path"; else run "$path"; fi
  expect_report 1 "$path" "$says_cannot_open"
  unchanged
  end
  chmod -R u+rwx in
done

begin "input is a folder without tracks.bin"
rm -rf in && mkdir -p in/tracks.bin
keep in
run in/tracks.bin
expect 1 "tracks2plt: in/tracks.bin: $says_no_tracks_bin"
unchanged
end

# A folder below that cannot be listed is named with the system's reason;
# the rest of the walk is converted.
begin "a folder below cannot be listed (as an unprivileged user)"
if ! as_unprivileged_ok; then
  skip "no setpriv or no user $unprivileged"
else
  rm -rf walk && mkdir -p walk/locked && one_point walk/tracks.bin && one_point walk/locked/tracks.bin
  chmod 777 walk && chmod 000 walk/locked
  run --unprivileged walk
  expect 1 "tracks2plt: walk/locked: cannot list: Permission denied"
  [ -e walk/tracks_bin.plt ] || problem "walk/tracks.bin not converted"
  chmod 755 walk/locked
  end
fi

begin "the system reports a read error"
# Reading a process's memory at address 0 fails with an I/O error.
rm -f err.plt
run -o err.plt /proc/self/mem
expect_report 1 /proc/self/mem "$says_read_error" "Input/output error"
header=$(printf 'OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n0,5,255,err.plt,0,0,2,8421376\r\n999\r\n')
written=$(cat err.plt 2>/dev/null)
[ "${header#"$written"}" != "$header" ] || [ -z "$written" ] || problem "output after a read error: $written"
end

# --- Names ---------------------------------------------------------------------

begin "Cyrillic folder and file names"
mkdir -p "Треки Руссы"
make_track "Треки Руссы/трек.bin" 300
keep "Треки Руссы/трек.bin"
run "Треки Руссы/трек.bin"
expect 0 ""
unchanged
# Line 5 holds the output's path in Windows-1251, as PLT readers read it and
# as the Windows programs write it.
[ "$(sed -n 5p "Треки Руссы/трек_bin.plt")" = "$(printf '0,5,255,Треки Руссы/трек_bin.plt,0,0,2,8421376\r' | iconv -f UTF-8 -t CP1251)" ] ||
  problem "line 5: $(sed -n 5p "Треки Руссы/трек_bin.plt" | iconv -f CP1251 -t UTF-8)"
reads_back "Треки Руссы/трек.bin" "Треки Руссы/трек_bin.plt" windows-1251
# GPSBabel takes the description as the track's name.
name=$(gpsbabel -t -i ozi,codec=windows-1251 -f "Треки Руссы/трек_bin.plt" -o gpx -F - | sed -n 's:.*<name>\(.*\)</name>.*:\1:p' | head -1)
[ "$name" = "Треки Руссы/трек_bin.plt" ] || problem "GPSBabel reads the track's name as '$name'"
end

finish
