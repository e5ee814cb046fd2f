#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test: natively, and
# the Windows build under Wine. Exits non-zero when anything fails.
#
# With --quick, for working on a machine already set up: builds the native
# tree and runs its tests labelled quick alone (the core's, tracks2plt's, the
# documents' and the page's scripts' checks without a browser), leaving out
# the exhaustive formatter check, the page in the browsers, the sanitizers,
# Wine and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

if [ "${1:-}" = --quick ]; then
  configure_and_build native -DQUORVANE_TESTS=ON
  run_ctest native -L quick
  exit
fi

bash scripts/setup.sh

configure_and_build native -DQUORVANE_TESTS=ON
run_ctest native

# The page: the core compiled to WebAssembly and bundled into Quorvane.html,
# tried in chromium, firefox-esr and WebKit, from disk and from a loopback
# server, against the native tracks2plt; the formatter's sampled check runs
# in the WebAssembly build too, under node.
configure_and_build_web web -DQUORVANE_TESTS=ON -DQUORVANE_TRACKS2PLT="$QUORVANE_BUILD_ROOT/native/cli/tracks2plt"
run_ctest web

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang, and a minute of fuzzing the conversion (fuzz/). The exhaustive
# formatter check is left to the optimised native build.
configure_and_build sanitize -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_FUZZ=ON
run_ctest sanitize -E PrintsEveryDecodedCoordinate

# The Windows tests run the 32-bit build, the one users get. Their Wine
# prefixes and server are made ready first, on the display the tests use:
# making a prefix can take longer than a test may, and a desktop that Wine's
# services start without a display shows no window of a later program.
configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake
windows_tests() {
  bash scripts/wine-prefixes.sh win32 start
  echo "test: the Windows tests run the i686 build ($(describe_32bit_runner))"
  run_ctest win32
}
trap 'bash scripts/wine-prefixes.sh win32 stop' EXIT
with_display windows_tests

# GPSBabel reads back every PLT file the Windows tests left behind (those of
# the end-to-end tests), each against its input.
bash tests/readback/sweep.sh "$QUORVANE_BUILD_ROOT/win32/tests"

# The packages a user downloads (scripts/package.sh), each tried as a user
# gets it: the zip unpacked, the installer installed and uninstalled, the
# Debian package checked by lintian and unpacked.
bash scripts/package.sh
with_display bash tests/packages/packages_test.sh dist "$QUORVANE_BUILD_ROOT/win32" "$QUORVANE_BUILD_ROOT/native"
