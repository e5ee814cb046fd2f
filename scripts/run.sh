#!/usr/bin/env bash
# Sets the machine up and runs the program. With a display and no files given,
# opens Quorvane.exe's dialog under Wine (the x64 build of the same sources
# where this kernel runs no 32-bit code). Otherwise builds tracks2plt and
# converts the files given, or, with none, prints the PLT of the sample track
# kept in samples/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/lib.sh
bash scripts/setup.sh >&2
if [ $# -eq 0 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  if wine_runs_32bit; then
    tree=win32 toolchain=cmake/toolchain-mingw.cmake
  else
    tree=win64 toolchain=cmake/toolchain-mingw64.cmake
  fi
  cmake -S . -B "$QUORVANE_BUILD_ROOT/$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
  cmake --build "$QUORVANE_BUILD_ROOT/$tree" -j "$(nproc)" --target Quorvane >&2
  cd "$OLDPWD"
  exec "$repo/scripts/wine-run.sh" "$QUORVANE_BUILD_ROOT/$tree/ui/Quorvane.exe"
fi
configure_and_build native -DQUORVANE_TESTS=OFF >&2
if [ $# -eq 0 ]; then
  exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" -o - samples/tracks.bin
fi
cd "$OLDPWD"
exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" "$@"
