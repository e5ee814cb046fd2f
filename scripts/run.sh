#!/usr/bin/env bash
# Sets the machine up and runs the program. With a display and no files given,
# opens the dialog of the 32-bit Quorvane.exe under Wine. Otherwise builds
# tracks2plt and converts the files given, or, with none, prints the PLT of
# the sample track kept in samples/. Files are named relative to the folder
# this is run from, which is also where the program runs.
set -euo pipefail
caller_dir=$PWD
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/lib.sh
bash scripts/setup.sh >&2
if [ $# -eq 0 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cmake -S . -B "$QUORVANE_BUILD_ROOT/win32" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake >/dev/null
  cmake --build "$QUORVANE_BUILD_ROOT/win32" -j "$(nproc)" --target Quorvane >&2
  cd "$caller_dir"
  exec "$repo/scripts/wine-run.sh" "$QUORVANE_BUILD_ROOT/win32/ui/Quorvane.exe"
fi
configure_and_build native -DQUORVANE_TESTS=OFF >&2
if [ $# -eq 0 ]; then
  exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" -o - samples/tracks.bin
fi
cd "$caller_dir"
exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" "$@"
