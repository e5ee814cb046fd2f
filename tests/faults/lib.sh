# Sourced by the tests that run the real programs on real files: cases with
# their results, a scratch folder, running tracks2plt natively or under Wine
# (also as an unprivileged user), small file systems, and checks that input
# files and folders stay as they were.
#
# Set before sourcing: program (the tracks2plt to run) and program_kind
# (native or wine).

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
program=$(realpath "$program")
readback=$repo/tests/readback/plt_readback.sh

# The exit status of a test that cannot run here, registered with CTest as
# its SKIP_RETURN_CODE (QUORVANE_SKIP_STATUS in tests/CMakeLists.txt).
readonly skip_status=77

passed=0 failed=0 skipped=0
case_name=
case_failed=0

# begin NAME: starts a case; its checks report under NAME.
begin() {
  case_name=$1
  case_failed=0
}

# problem TEXT...: the current case fails with TEXT.
problem() {
  echo "FAIL [$case_name] $*"
  case_failed=1
}

# end: counts the current case.
end() {
  if [ "$case_failed" = 0 ]; then
    echo "ok   [$case_name]"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# skip REASON: the current case cannot be staged here; says why.
skip() {
  echo "skip [$case_name] $*"
  skipped=$((skipped + 1))
}

# skip_test REASON: nothing of the test can run here; says why and exits
# with skip_status.
skip_test() {
  echo "skip: $*"
  exit "$skip_status"
}

# finish: prints the tally and exits: 1 when a case failed or none ran,
# skip_status when every case was skipped, else 0.
finish() {
  echo "$passed passed, $failed failed, $skipped skipped"
  [ "$failed" = 0 ] || exit 1
  if [ "$passed" = 0 ]; then
    [ "$skipped" != 0 ] || { echo "FAIL no case ran"; exit 1; }
    skip_test "every case was skipped"
  fi
  exit 0
}

# The scratch folder, world-readable so that an unprivileged user can reach
# what the tests put there; removed at exit with whatever is mounted in it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-faults-XXXXXX")
chmod 755 "$scratch"
mounts=()
cleanup() {
  local point
  for point in "${mounts[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true; done
  chattr -R -i "$scratch" 2>/dev/null || true
  chmod -R u+rwx "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# mount_tmpfs DIR OPTIONS: mounts a tmpfs at DIR (created); where mounting is
# not allowed, fails and sets why.
mount_tmpfs() {
  mkdir -p "$1"
  if ! why=$(mount -t tmpfs -o "$2" tmpfs "$1" 2>&1); then
    why="cannot mount a tmpfs: $(head -1 <<<"${why:-not permitted}")"
    return 1
  fi
  mounts+=("$1")
}

# fill_up DIR: fills the file system of DIR to the last byte.
fill_up() {
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
  dd if=/dev/zero of="$1/filler2" bs=1 2>/dev/null || true
}

# An unprivileged user to run programs as, where setpriv is there: root
# ignores file permissions, so read-only and unreadable files only work as
# another user.
unprivileged=nobody
if [ "$(id -u)" = 0 ]; then
  as_unprivileged_ok() {
    command -v setpriv >/dev/null && id "$unprivileged" >/dev/null 2>&1
  }
  as_unprivileged() {
    setpriv --reuid="$unprivileged" --regid="$(id -g "$unprivileged")" --clear-groups -- "$@"
  }
else
  # Not root: permissions already hold for this user.
  as_unprivileged_ok() { true; }
  as_unprivileged() { "$@"; }
fi

# state PATH...: one line per file or folder under the paths (kind, size,
# permissions, checksum), to tell whether anything there changed.
state() {
  local path
  for path in "$@"; do
    if [ ! -e "$path" ] && [ ! -L "$path" ]; then
      echo "$path absent"
      continue
    fi
    find "$path" -printf '%p %y %s %m\n' 2>/dev/null | sort
    find "$path" -type f -readable -exec sha256sum {} + 2>/dev/null | sort -k2
  done
}

# keep PATH...: remembers the state of the paths; unchanged checks it.
kept_state=
kept_paths=()
keep() {
  kept_paths=("$@")
  kept_state=$(state "$@")
}
unchanged() {
  local now
  now=$(state "${kept_paths[@]}")
  if [ "$now" != "$kept_state" ]; then
    problem "changed: $(diff <(echo "$kept_state") <(echo "$now") | grep '^[<>]' | head -5 | tr '\n' ' ')"
  fi
}

readonly cannot_read="Не могу открыть файл для чтения"
readonly cannot_write="Не могу открыть файл для вывода"

# partial_output_is_start PARTIAL WHOLE: the points of PARTIAL, a PLT file cut
# short by a full disk, are a non-empty proper start of the points of WHOLE.
partial_output_is_start() {
  tail -n +7 "$1" >partial.points
  tail -n +7 "$2" >whole.points
  local written
  written=$(stat -c %s partial.points)
  [ "$written" -gt 0 ] && [ "$written" -lt "$(stat -c %s whole.points)" ] || problem "$written bytes of points on the full disk"
  cmp -s -n "$written" partial.points whole.points || problem "the partial output differs from the start of the whole one"
}

# windows_path PATH (or w PATH): the path as a Windows program under Wine sees it (drive Z:).
windows_path() {
  local path=$1
  case $path in /*) ;; *) path=$PWD/$path ;; esac
  printf 'Z:%s' "${path//\//\\}"
}
w() { windows_path "$1"; }

# hold MODE FILE: another program holds FILE open ($holder, hold_open.exe) until release.
holder_pid=
hold() {
  rm -f "$scratch/.held"
  "$wine" "$holder" "$1" "$(w "$2")" "$(w "$scratch/.held")" &
  holder_pid=$!
  local tries
  for tries in $(seq 600); do
    [ -e "$scratch/.held" ] && return 0
    kill -0 "$holder_pid" 2>/dev/null || break
    sleep 0.05
  done
  why="hold_open.exe could not open $2"
  return 1
}
release() {
  rm -f "$scratch/.held"
  wait "$holder_pid" 2>/dev/null
}

# The Wine prefix of the unprivileged user (made before the tests start).
unprivileged_prefix() {
  if [ "$(id -u)" != 0 ]; then echo "$WINEPREFIX"; else user_wine_prefix "$unprivileged"; fi
}

if [ "$program_kind" = wine ]; then
  source "$repo/scripts/wine-env.sh"
  wine_env "$program"
  make_wine_prefix
else
  export LANG=C
  unset LC_ALL LC_MESSAGES
fi

# tracks2plt's words for what happened to a file: English natively (LANG=C),
# Russian under Wine, whose interface is Russian (wine-env.sh).
if [ "$program_kind" = wine ]; then
  says_cannot_open="не могу открыть файл для чтения"
  says_cannot_create="не могу открыть файл для вывода"
  says_no_tracks="треков в файле не содержится"
  says_write_error="ошибка записи"
  says_read_error="ошибка чтения"
  says_no_tracks_bin="в папке нет ни одного файла tracks.bin"
else
  says_cannot_open="cannot open"
  says_cannot_create="cannot create"
  says_no_tracks="no tracks in this file"
  says_write_error="write error"
  says_read_error="read error"
  says_no_tracks_bin="no tracks.bin in this folder"
fi

# says_left_out FILE COUNT: tracks2plt's line for COUNT points of FILE left out.
says_left_out() {
  if [ "$program_kind" = wine ]; then
    echo "tracks2plt: $1: пропущено точек с широтой больше 90 градусов: $2"
  elif [ "$2" = 1 ]; then
    echo "tracks2plt: $1: 1 point with latitude above 90 degrees left out"
  else
    echo "tracks2plt: $1: $2 points with latitude above 90 degrees left out"
  fi
}

# says_bytes_left_over FILE COUNT: tracks2plt's line for COUNT bytes at the
# end of FILE that make no whole record (2 to 7).
says_bytes_left_over() {
  if [ "$program_kind" = wine ]; then
    echo "tracks2plt: $1: последние байты ($2) не составляют целой записи и пропущены"
  else
    echo "tracks2plt: $1: the last $2 bytes make no whole record and were ignored"
  fi
}

# run [--unprivileged] ARG...: runs the program with ARG... (paths given as
# the program sees them) in the current folder; sets status, out and err (err
# in UTF-8, one line per message).
run() {
  local unprivileged_run=0
  if [ "$1" = --unprivileged ]; then unprivileged_run=1; shift; fi
  local copy=$program
  if [ "$unprivileged_run" = 1 ]; then
    # The build tree may be out of the user's reach.
    copy=$scratch/$(basename "$program")
    [ -e "$copy" ] || install -m 755 "$program" "$copy"
  fi
  local command=("$copy")
  if [ "$program_kind" = wine ]; then
    command=("$wine" "$copy")
    if [ "$unprivileged_run" = 1 ]; then
      local prefix
      prefix=$(unprivileged_prefix)
      command=(env HOME="$prefix" WINEPREFIX="$prefix" "${command[@]}")
    fi
  fi
  if [ "$unprivileged_run" = 1 ]; then command=(as_unprivileged "${command[@]}"); fi
  status=0
  "${command[@]}" "$@" >"$scratch/.out" 2>"$scratch/.err" || status=$?
  out=$(cat "$scratch/.out")
  if [ "$program_kind" = wine ]; then
    err=$(iconv -f CP1251 -t UTF-8 "$scratch/.err" | tr -d '\r')
  else
    err=$(cat "$scratch/.err")
  fi
}

# expect STATUS ERR: the last run exited with STATUS, wrote nothing to
# standard output and exactly ERR (lines) to standard error.
expect() {
  [ "$status" = "$1" ] || problem "exit status $status, expected $1"
  [ -z "$out" ] || problem "standard output: $out"
  [ "$err" = "$2" ] || problem "messages: '$err', expected '$2'"
}

# expect_report STATUS FILE WHAT [REASON]: the last run exited with STATUS,
# wrote nothing to standard output and one line to standard error:
# tracks2plt's report that WHAT happened to FILE, with the system's reason,
# REASON when given.
expect_report() {
  local line="tracks2plt: $2: $3"
  [ "$status" = "$1" ] || problem "exit status $status, expected $1"
  [ -z "$out" ] || problem "standard output: $out"
  if [ -n "${4:-}" ]; then
    [ "$err" = "$line: $4" ] || problem "messages: '$err', expected '$line: $4'"
  else
    case $err in
      "$line: "?*) [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || problem "messages: '$err', expected one line" ;;
      *) problem "messages: '$err', expected '$line: REASON'" ;;
    esac
  fi
}

# reads_back TRACK PLT [CODEC]: GPSBabel reads PLT back with TRACK's points.
reads_back() {
  local why
  why=$(bash "$readback" "$@" 2>&1) || problem "read back: $why"
}

# make_track FILE RECORDS [SEED]: a track of RECORDS random points after a
# header that says tracks are present; every ninth point has a longitude code
# of bit 31 alone, so the converter drops it.
make_track() {
  LC_ALL=C awk -v records="$2" -v seed="${3:-20260101}" '
    function next_byte() { seed = (seed * 48271) % 2147483647; return int(seed / 65536) % 256 }
    BEGIN {
      printf "%c%c%c%c%c%c%c%c", 1, 0, 0, 0, 0, 0, 0, 0
      for (r = 1; r <= records; r++) {
        if (r % 9 == 0) { printf "%c%c%c%c", 0, 0, 0, 128; skip = 4 } else skip = 0
        for (b = skip; b < 8; b++) printf "%c", next_byte()
      }
    }' >"$1"
}

# The track of one point, and a file that holds no tracks.
one_point() { printf '\001\000\000\000\000\000\000\000\224\071\300\032\111\064\245\047' >"$1"; }
no_tracks() { printf '\000\000\000\000\377\377\377\377\224\071\300\032\111\064\245\047' >"$1"; }
