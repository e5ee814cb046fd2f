#!/usr/bin/env bash
# The conversion benchmark: builds tracks2plt, a plain reference converter and
# the helpers in Release, makes random inputs from a fixed seed, and prints one
# table comparing tracks2plt (PLT, --format gpx, kml and geojson, and
# --simplify 5 into PLT) with the reference (one read per record, printf) and
# with GPSBabel (GPX to OziExplorer PLT, and GPX to GPX), plus the Windows
# build's speed under Wine (an x64 build of the same sources: where the 32-bit
# one runs emulated, its speed says nothing). A second table gives the page,
# Quorvane.html, converting the same input in chromium, beside tracks2plt
# (bench/web.mjs), and a third its PLT in chromium, firefox-esr and WebKit side
# by side (bench/web_engines.mjs), with each engine's floor and its core
# alone; "Download all" of two batches in every engine (bench/web_zip.mjs);
# and, last, the page given a year of daily logs and 1,000 short logs in
# every engine, opened from disk and served, beside each engine's floor
# (bench/web_batches.mjs).
#
#   bash bench/run.sh
#
# BENCH_POINTS (5000000) points are timed, BENCH_ROUNDS (7) times for each
# format of tracks2plt and BENCH_PEER_ROUNDS (3) times for the much slower others, every
# run right after a raw write of the same number of bytes
# (head -c N /dev/zero > FILE) in the same folder; the table gives medians.
# Instructions are counted by callgrind over a whole run on BENCH_CALLGRIND_POINTS
# (200000) points. Peak memory is the largest resident set of the timed runs,
# and for tracks2plt also of a run over a 1 GiB input.
# Files go to $QUORVANE_BUILD_ROOT/bench-data (a few GB at most, removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib.sh
export LC_ALL=C  # full stops in the figures

points=${BENCH_POINTS:-5000000}
rounds=${BENCH_ROUNDS:-7}
peer_rounds=${BENCH_PEER_ROUNDS:-3}
callgrind_points=${BENCH_CALLGRIND_POINTS:-200000}
build=$QUORVANE_BUILD_ROOT/bench
data=$QUORVANE_BUILD_ROOT/bench-data

bash scripts/setup.sh >&2

echo "bench: building in Release" >&2
cmake -S bench -B "$build/native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/native" -j "$(nproc)" >/dev/null
cmake -S . -B "$build/win64" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build/win64" -j "$(nproc)" --target tracks2plt >/dev/null

tracks2plt=$build/native/quorvane/cli/tracks2plt
reference=$build/native/tracks2plt_reference
runstat=$build/native/runstat
tracks2plt_exe=$build/win64/cli/tracks2plt.exe

rm -rf "$data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT
cd "$data"

echo "bench: making inputs" >&2
"$build/native/make_tracks" "$points" tracks.bin tracks.gpx
"$build/native/make_tracks" "$callgrind_points" small.bin small.gpx

# command_for TOOL INPUT: sets command to the tool's command line converting
# INPUT.bin (or INPUT.gpx) into out.plt (whatever its format).
command_for() {
  case $1 in
    tracks2plt) command=("$tracks2plt" -o out.plt "$2.bin") ;;
    # Random points lie far from any line: it keeps nearly all, its most work.
    tracks2plt-simplify) command=("$tracks2plt" --simplify 5 -o out.plt "$2.bin") ;;
    tracks2plt-*) command=("$tracks2plt" --format "${1#tracks2plt-}" -o out.plt "$2.bin") ;;
    reference) command=("$reference" "$2.bin" out.plt) ;;
    gpsbabel) command=(gpsbabel -i gpx -f "$2.gpx" -o ozi -F out.plt) ;;
    gpsbabel-gpx) command=(gpsbabel -i gpx -f "$2.gpx" -o gpx -F out.plt) ;;
  esac
}
run_tool() {
  command_for "$@"
  "${command[@]}"
}
tools=(tracks2plt tracks2plt-gpx tracks2plt-kml tracks2plt-geojson tracks2plt-simplify reference gpsbabel gpsbabel-gpx)
is_ours() { [[ $1 == tracks2plt* ]]; }

# points_in TOOL FILE: the points of the tool's output FILE.
points_in() {
  case $1 in
    tracks2plt-gpx | gpsbabel-gpx) grep -c '<trkpt' "$2" ;;
    tracks2plt-kml | tracks2plt-geojson) grep -c '^\[\?[0-9]' "$2" ;;
    *) echo $(($(wc -l <"$2") - 6)) ;;
  esac
}

# A first, untimed run of each: the bytes it writes (for its raw-write
# baseline); the reference's output must be tracks2plt's, and every output
# but the simplified one must hold every point.
declare -A bytes
for tool in "${tools[@]}"; do
  run_tool "$tool" tracks
  bytes[$tool]=$(stat -c %s out.plt)
  case $tool in
    tracks2plt) written=$(points_in "$tool" out.plt) && mv out.plt tracks2plt.plt ;;
    reference) cmp -s out.plt tracks2plt.plt || { echo "bench: tracks2plt and the reference differ" >&2; exit 1; } ;;
  esac
  if [ -e out.plt ] && [ "$tool" != tracks2plt-simplify ] && [ "$(points_in "$tool" out.plt)" != "$written" ]; then
    echo "bench: $tool writes $(points_in "$tool" out.plt) points, not $written" >&2
    exit 1
  fi
  rm -f out.plt
done
rm -f tracks2plt.plt

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "bench: timing $points points" >&2
declare -A tool_times raw_times ratios peak
for round in $(seq "$((rounds > peer_rounds ? rounds : peer_rounds))"); do
  for tool in "${tools[@]}"; do
    tool_rounds=$peer_rounds
    ! is_ours "$tool" || tool_rounds=$rounds
    [ "$round" -le "$tool_rounds" ] || continue
    rm -f raw.bin out.plt
    read -r raw_seconds _ < <("$runstat" --stdout raw.bin head -c "${bytes[$tool]}" /dev/zero)
    rm -f raw.bin
    command_for "$tool" tracks
    read -r seconds rss < <("$runstat" "${command[@]}")
    rm -f out.plt
    tool_times[$tool]+="$seconds "
    raw_times[$tool]+="$raw_seconds "
    ratios[$tool]+="$(awk -v t="$seconds" -v r="$raw_seconds" 'BEGIN { print t / r }') "
    [ "${peak[$tool]:-0}" -ge "$rss" ] || peak[$tool]=$rss
    echo "bench: round $round $tool ${seconds}s, raw write ${raw_seconds}s" >&2
  done
done

echo "bench: counting instructions over $callgrind_points points" >&2
declare -A instructions
for tool in "${tools[@]}"; do
  command_for "$tool" small
  refs=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${command[@]}" 2>&1 >/dev/null |
    sed -n 's/.*I *refs: *//p' | tr -d , | awk '{ s += $1 } END { print s }')
  instructions[$tool]=$(awk -v r="$refs" -v n="$(points_in "$tool" out.plt)" 'BEGIN { printf "%.0f", r / n }')
  rm -f out.plt
done
# A hike's steps are short, as a real track's are: the glitch finder's
# quick look passes over them. Random points are all far apart, and every
# few steps one is looked at closely.
python3 "$repo/bench/hike/make_hike.py" "$callgrind_points" hike_small.bin
refs=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tracks2plt" -o out.plt hike_small.bin 2>&1 >/dev/null |
  sed -n 's/.*I *refs: *//p' | tr -d , | awk '{ s += $1 } END { print s }')
hike_instructions=$(awk -v r="$refs" -v n="$callgrind_points" 'BEGIN { printf "%.1f", r / n }')
rm -f out.plt hike_small.bin

echo "bench: peak memory over a 1 GiB input" >&2
"$build/native/make_tracks" $(((1 << 27) - 1)) big.bin
read -r _ big_rss < <("$runstat" "$tracks2plt" -o /dev/null big.bin)
big_bytes=$(stat -c %s big.bin)
rm -f big.bin

echo "bench: the Windows build under Wine" >&2
# Wine reaches this folder through drive Z:.
windows_data="Z:${data//\//\\}"
printf '\1\0\0\0\0\0\0\0' >empty.bin
# In a subshell: the Wine set-up changes the locale, which would change how
# numbers print below. Each round also times a run over a header-only input,
# which is Wine's start-up. Prints the two medians.
read -r wine_median wine_startup < <(
  source "$repo/scripts/wine-env.sh"
  wine_env win64
  make_wine_prefix
  wineserver -p  # kept running between the runs, until wineserver -k
  windows=("$wine" "$tracks2plt_exe" -o "$windows_data\\out.plt")
  "${windows[@]}" "$windows_data\\empty.bin" >&2
  times="" startups=""
  for round in $(seq "$rounds"); do
    read -r seconds _ < <("$runstat" "${windows[@]}" "$windows_data\\empty.bin")
    startups+="$seconds "
    rm -f out.plt
    read -r seconds _ < <("$runstat" "${windows[@]}" "$windows_data\\tracks.bin")
    times+="$seconds "
  done
  mv out.plt windows.plt
  wineserver -k || true
  echo "$(tr ' ' '\n' <<<"$times" | grep . | LC_ALL=C median) $(tr ' ' '\n' <<<"$startups" | grep . | LC_ALL=C median)"
)
run_tool tracks2plt tracks
cmp -s <(tail -n +6 windows.plt) <(tail -n +6 out.plt) || { echo "bench: the Windows build's points differ" >&2; exit 1; }
rm -f windows.plt out.plt empty.bin

# The page (Quorvane.html) converting the same input in chromium, beside
# tracks2plt, each format; printed after the table.
echo "bench: the page in chromium" >&2
(cd "$repo" && configure_and_build_web bench/web -DQUORVANE_TESTS=OFF >/dev/null)
page_table=$(node "$repo/bench/web.mjs" "$build/web/Quorvane.html" tracks.bin "$tracks2plt" "$written" "$peer_rounds")
# The same PLT in chromium, firefox-esr and WebKit side by side, the page
# served from the loopback (bench/web_engines.mjs); WebKit's MiniBrowser
# needs a display, which it starts.
echo "bench: the page in every engine" >&2
engines_table=$(node "$repo/bench/web_engines.mjs" "$build/web/Quorvane.html" tracks.bin "$tracks2plt" "$written" "$peer_rounds")
# The time until a file's figures are shown, for the random points and for a
# hike of as many points (bench/hike/make_hike.py), whose steps are short.
mkdir -p hike
python3 "$repo/bench/hike/make_hike.py" "$written" hike/tracks.bin
figures_random=$(node "$repo/bench/web_figures.mjs" "$build/web/Quorvane.html" tracks.bin 5)
figures_hike=$(node "$repo/bench/web_figures.mjs" "$build/web/Quorvane.html" hike/tracks.bin 5)
rm -rf hike
# "Download all" of two batches in every engine (bench/web_zip.mjs): 6 days'
# hikes of 200,000 points, and 30 days' logs of 3.9 MB (hikes of 487,500
# points), deflated and stored, beside BENCH_ZIP_BEFORE (a page of an
# earlier build) if given.
echo "bench: Download all in every engine" >&2
mkdir -p zip/hikes zip/logs
for day in 1 2 3 4 5 6; do python3 "$repo/bench/hike/make_hike.py" 200000 "zip/hikes/day$day.bin" "$day"; done
for day in $(seq -w 1 30); do python3 "$repo/bench/hike/make_hike.py" 487500 "zip/logs/day$day.bin" "$((10#$day))"; done
zip_table=$(node "$repo/bench/web_zip.mjs" "$build/web/Quorvane.html" "${BENCH_ZIP_BEFORE:--}" zip/hikes zip/logs)
rm -rf zip
# The page on big batches in every engine and origin, beside each engine's
# floor (bench/web_batches.mjs): a year of daily logs (365 hikes of 3,000 to
# 9,000 points, 17 MB) and 1,000 short logs (200 to 900 points), a folder of
# a logger's days, a tracks.bin in each day's subfolder.
echo "bench: the page on big batches in every engine" >&2
python3 "$repo/bench/hike/make_days.py" batches/daily 365 3000 9000
python3 "$repo/bench/hike/make_days.py" batches/short 1000 200 900 2027
batches_table=$(node "$repo/bench/web_batches.mjs" "$build/web/Quorvane.html" batches/daily batches/short)
rm -rf batches

# The table.
gpsbabel_version=$(gpsbabel -V 2>/dev/null | sed -n 's/.*Version \([0-9.]*\).*/\1/p' | head -n 1)
# The ratio is the median of each run's time over the raw write just before it.
row() {  # NAME TOOL
  local t r q
  t=$(tr ' ' '\n' <<<"${tool_times[$2]}" | grep . | median)
  r=$(tr ' ' '\n' <<<"${raw_times[$2]}" | grep . | median)
  q=$(tr ' ' '\n' <<<"${ratios[$2]}" | grep . | median)
  awk -v name="$1" -v t="$t" -v r="$r" -v q="$q" -v n="$written" -v ins="${instructions[$2]}" -v rss="${peak[$2]}" 'BEGIN {
    printf "| %s | %.2f M | %s | %.2f (%.3f s; raw %.3f s) | %.1f MiB |\n", name, n / t / 1e6, ins, q, t, r, rss / 1024 }'
}
cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)

echo
echo "$written points of random codes (fixed seed), $(nproc) cores ($cpu); medians of $rounds runs of each tracks2plt format, $peer_rounds of the others:"
echo
echo "| converter | points/s | instructions/point | time / raw write of its output | peak memory |"
echo "|---|---:|---:|---:|---:|"
row "tracks2plt" tracks2plt
row "tracks2plt --format gpx" tracks2plt-gpx
row "tracks2plt --format kml" tracks2plt-kml
row "tracks2plt --format geojson" tracks2plt-geojson
row "tracks2plt --simplify 5 (PLT)" tracks2plt-simplify
row "reference: a read per record, printf" reference
row "GPSBabel ${gpsbabel_version:-} (GPX to ozi)" gpsbabel
row "GPSBabel ${gpsbabel_version:-} (GPX to GPX)" gpsbabel-gpx
awk -v n="$written" -v t="$wine_median" -v s="$wine_startup" 'BEGIN {
  printf "| tracks2plt.exe, x64 build under Wine | %.2f M (%.2f M after start-up) | | (%.3f s, %.3f s of it start-up) | |\n",
    n / t / 1e6, n / (t - s) / 1e6, t, s }'
echo
awk -v n="${bytes[tracks2plt]}" -v cg="$callgrind_points" -v big="$big_bytes" -v rss="$big_rss" 'BEGIN {
  printf "Instructions: callgrind, a whole run over %d points. Time / raw write: the median over the runs of\n", cg
  printf "the time of each run over that of head -c N /dev/zero > FILE just before it, N being the bytes the\n"
  printf "converter writes (tracks2plt: %.0f as PLT). Peak memory: the largest resident set of the timed runs;\n", n
  printf "tracks2plt over a %.0f-byte (1 GiB) input: %.1f MiB.\n", big, rss / 1024 }'
echo "tracks2plt on a hike of $callgrind_points points (bench/hike/make_hike.py), into PLT: $hike_instructions instructions a point (at most 157.9: 143.5, the conversion before it looked for glitches, and a tenth)."
echo
echo "$page_table"
echo
echo "$engines_table"
echo
echo "The figures of a file shown after it is chosen (timed in the page, medians of 5): $figures_random for these"
echo "random points, $figures_hike for a hike of as many points."
echo
echo "$zip_table"
echo
echo "$batches_table"
