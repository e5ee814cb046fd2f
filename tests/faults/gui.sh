#!/usr/bin/env bash
# tests/faults/gui.sh QUORVANE.EXE GUI_CONVERT.EXE HOLD_OPEN.EXE TRACKS2PLT.EXE
#
# Quorvane.exe under Wine against the faults tracks2plt meets in wine.sh,
# worked as a person works it (gui_convert.exe picks the files in the
# open-file dialog and reads every message box): a disk that fills up,
# outputs that cannot be created, inputs that cannot be read, long paths,
# Cyrillic names. Each case checks the messages in order, that nothing claims
# success ("Готово" only after a batch that ran to its end), that what must not
# change did not (inputs byte for byte), and reads back with GPSBabel what was
# converted. Needs a display (DISPLAY); cases that cannot be staged are skipped.
set -uo pipefail
quorvane=$(realpath "$1") program=$2 program_kind=wine
holder=$(realpath "$3") tracks2plt=$(realpath "$4")
source "$(dirname "$0")/lib.sh"
cd "$scratch"

if [ -z "${DISPLAY:-}" ]; then
  skip_test "no display (DISPLAY is not set); scripts/test.sh runs this under Xvfb"
fi

readonly done_text="Готово"

# Within reach of an unprivileged user too, and with its own name: the
# message boxes' caption comes from it.
install -m 755 "$quorvane" "$scratch/Quorvane.exe"

# gui [--unprivileged] FOLDER NAME...: converts FOLDER's files NAME... in
# Quorvane.exe; sets messages to the texts of its message boxes, one a line.
gui() {
  local as=()
  if [ "$1" = --unprivileged ]; then as=(--unprivileged); shift; fi
  run "${as[@]}" "$(w "$scratch/Quorvane.exe")" "$(w "$1")" "${@:2}"
  messages=$(sed -n 's/^message: //p' <<<"$out" | tr -d '\r')
}

# gui_arguments [--unprivileged] FOLDER ARGUMENT...: starts Quorvane.exe in
# FOLDER with ARGUMENTs on its command line; sets messages as gui does (a line
# break within a message written as \n).
gui_arguments() {
  local as=()
  if [ "$1" = --unprivileged ]; then as=(--unprivileged); shift; fi
  run "${as[@]}" --command-line "$(w "$scratch/Quorvane.exe")" "$(w "$1")" "${@:2}"
  messages=$(sed -n 's/^message: //p' <<<"$out" | tr -d '\r')
}

# expect_messages TEXT: the program was driven through, with these messages.
expect_messages() {
  [ "$status" = 0 ] || problem "not driven through (status $status): $(grep -v '^message: ' <<<"$out" | head -5) $err"
  [ "$messages" = "$1" ] || problem "messages: '${messages//$'\n'/ | }', expected '${1//$'\n'/ | }'"
}


# --- The disk fills up -------------------------------------------------------

begin "disk fills up in the middle of the output"
if mount_tmpfs full size=1m; then
  make_track full/tracks.bin 60000
  one_point full/next.bin
  keep full/tracks.bin full/next.bin
  gui full tracks.bin next.bin
  # The framework's report ends the batch: no "Готово", the next file untouched.
  expect_messages "Disk full while accessing $(w full/tracks_bin.plt)."
  unchanged
  [ ! -e full/next_bin.plt ] || problem "the batch went on after the error"
  # The points written before the error are the first points of the track.
  mkdir roomy && cp full/tracks.bin roomy/
  "$wine" "$tracks2plt" "$(w roomy/tracks.bin)" 2>/dev/null || problem "tracks2plt.exe could not convert the track"
  partial_output_is_start full/tracks_bin.plt roomy/tracks_bin.plt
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
  gui --unprivileged attr tracks.bin
  expect_messages "$cannot_write"$'\n'"$done_text"
  unchanged
  end
else
  skip "no setpriv or no user $unprivileged"
fi

begin "output is an immutable file"
mkdir immutable && one_point immutable/tracks.bin && echo "kept" >immutable/tracks_bin.plt
if why=$(chattr +i immutable/tracks_bin.plt 2>&1); then
  keep immutable
  gui immutable tracks.bin
  expect_messages "$cannot_write"$'\n'"$done_text"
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
  gui card tracks.bin
  expect_messages "$cannot_write"$'\n'"$done_text"
  unchanged
  end
else
  skip "$why"
fi

begin "output is a folder"
mkdir -p folder/tracks_bin.plt && one_point folder/tracks.bin && echo "kept" >folder/tracks_bin.plt/note
keep folder
gui folder tracks.bin
expect_messages "$cannot_write"$'\n'"$done_text"
unchanged
end

begin "output is open in another program"
mkdir viewed && one_point viewed/tracks.bin && echo "kept" >viewed/tracks_bin.plt
if hold read viewed/tracks_bin.plt; then
  keep viewed
  gui viewed tracks.bin
  expect_messages "$cannot_write"$'\n'"$done_text"
  unchanged
  release
  end
else
  skip "$why"
fi

# --- The input cannot be read --------------------------------------------------

begin "input is missing, in a batch of three"
mkdir batch && one_point batch/first.bin && make_track batch/third.bin 50
keep batch
gui batch first.bin second.bin third.bin
expect_messages "$cannot_read"$'\n'"$done_text"
[ ! -e batch/second_bin.plt ] || problem "an output for the missing file"
reads_back batch/first.bin batch/first_bin.plt
reads_back batch/third.bin batch/third_bin.plt
rm batch/first_bin.plt batch/third_bin.plt
unchanged
end

# The open-file dialog returns a folder typed among several names.
begin "input is a folder, picked with a file"
mkdir -p picked/sub && one_point picked/tracks.bin
keep picked/sub picked/tracks.bin
gui picked sub tracks.bin
expect_messages "$cannot_read"$'\n'"$done_text"
unchanged
[ ! -e picked/sub_bin.plt ] || problem "an output for the folder"
reads_back picked/tracks.bin picked/tracks_bin.plt
end

begin "input is unreadable (as an unprivileged user)"
if as_unprivileged_ok; then
  mkdir locked && chmod 777 locked && one_point locked/tracks.bin && chmod 000 locked/tracks.bin
  keep locked
  gui --unprivileged locked tracks.bin
  expect_messages "$cannot_read"$'\n'"$done_text"
  unchanged
  end
else
  skip "no setpriv or no user $unprivileged"
fi

# A folder on the command line whose walk meets a folder it may not list:
# the rest is converted, and after "Готово" one message names what was left out.
begin "a folder below cannot be listed (as an unprivileged user)"
if as_unprivileged_ok; then
  mkdir -p walked/locked && chmod 777 walked && one_point walked/tracks.bin && one_point walked/locked/tracks.bin
  chmod 000 walked/locked
  gui_arguments --unprivileged walked "$(w "$scratch/walked")"
  left_out="Не обработано файлов и папок: 1 (имя не записывается в кодировке Windows или папку не удалось прочитать):"
  expect_messages "$done_text"$'\n'"$left_out\\n\\n$(w "$scratch/walked/locked")"
  reads_back walked/tracks.bin walked/tracks_bin.plt
  chmod 755 walked/locked
  end
else
  skip "no setpriv or no user $unprivileged"
fi

begin "input is open for writing in another program"
mkdir written && one_point written/tracks.bin
if hold write written/tracks.bin; then
  keep written
  gui written tracks.bin
  expect_messages "$cannot_read"$'\n'"$done_text"
  unchanged
  release
  end
else
  skip "$why"
fi

# --- Long paths ----------------------------------------------------------------

# long_folder LENGTH: a folder under "long" whose Windows path has LENGTH
# characters, in folders of at most 100 characters.
long_folder() {
  local base
  base=$(w long)
  local left=$(($1 - ${#base} - 1)) path=long
  while [ "$left" -gt 101 ]; do
    path=$path/$(printf '%0100d' 0)
    left=$((left - 101))
  done
  echo "$path/$(printf "%0${left}d" 0)"
}

# The input's path (folder, "\", name) has 255, 256 or 260 characters; the
# output's is 4 longer.
for entry in "255 converts" "256 $cannot_write" "260 $cannot_read"; do
  length=${entry%% *} outcome=${entry#* }
  begin "input path of $length characters"
  rm -rf long
  folder=$(long_folder $((length - 10)))
  mkdir -p "$folder"
  one_point "$folder/track.bin"
  keep long
  gui "$folder" track.bin
  if [ "$outcome" = converts ]; then
    expect_messages "$done_text"
    reads_back "$folder/track.bin" "$folder/track_bin.plt"
  else
    expect_messages "$outcome"$'\n'"$done_text"
    unchanged
  fi
  end
done

# --- Names ---------------------------------------------------------------------

begin "Cyrillic folder and file names"
mkdir -p "Треки Руссы"
make_track "Треки Руссы/трек.bin" 300
keep "Треки Руссы/трек.bin"
gui "Треки Руссы" трек.bin
expect_messages "$done_text"
unchanged
description=$(w "Треки Руссы/трек_bin.plt")
# Line 5 holds the output's path in the program's code page.
if ! [ "$(sed -n 5p "Треки Руссы/трек_bin.plt")" = "$(printf '0,5,255,%s,0,0,2,8421376\r' "$description" | iconv -f UTF-8 -t CP1251)" ]; then
  problem "line 5: $(sed -n 5p "Треки Руссы/трек_bin.plt" | iconv -f CP1251 -t UTF-8)"
fi
reads_back "Треки Руссы/трек.bin" "Треки Руссы/трек_bin.plt" windows-1251
end

finish
