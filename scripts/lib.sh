# Sourced by the scripts: building and testing one build tree under the build
# root, build/ unless QUORVANE_BUILD_ROOT names another (the Wine prefixes
# live there too).
export QUORVANE_BUILD_ROOT=${QUORVANE_BUILD_ROOT:-$PWD/build}
export QUORVANE_WINEPREFIX_DIR=${QUORVANE_WINEPREFIX_DIR:-$QUORVANE_BUILD_ROOT}

# configure_and_build NAME [CMAKE-ARGS...]
configure_and_build() {
  local name=$1
  shift
  cmake -S . -B "$QUORVANE_BUILD_ROOT/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$QUORVANE_BUILD_ROOT/$name" -j "$(nproc)"
}

# run_ctest NAME [CTEST-ARGS...]: then says why each skipped test was
# skipped, which ctest does not show.
run_ctest() {
  local name=$1
  shift
  local results=$QUORVANE_BUILD_ROOT/$name/Testing/results.xml status=0
  rm -f "$results"
  (cd "$QUORVANE_BUILD_ROOT/$name" && ctest --output-on-failure -j "$(nproc)" --output-junit "$results" "$@") || status=$?
  if [ -f "$results" ]; then python3 "$(dirname "${BASH_SOURCE[0]}")/skip-reasons.py" "$results"; fi
  return $status
}

# How this machine runs 32-bit x86 programs: natively, or through the
# interpreter registered with binfmt_misc.
describe_32bit_runner() {
  local entry=/proc/sys/fs/binfmt_misc/qemu-i386
  if [ -e "$entry" ] && grep -qx enabled "$entry"; then
    echo "32-bit code through $(sed -n 's/^interpreter //p' "$entry")"
  else
    echo "32-bit code natively"
  fi
}

# with_display COMMAND...: runs COMMAND with DISPLAY set, starting a private
# Xvfb when there is none. Fails, without running COMMAND, when that Xvfb does
# not come up within 20 seconds.
with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$@"
    return
  fi
  # Xvfb takes the first free display number and writes it to the file once
  # it accepts connections.
  local started
  started=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-xvfb-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$started/display" 2>"$started/log" &
  local xvfb=$!
  local number=
  for _ in $(seq 200); do
    number=$(cat "$started/display")
    [ -n "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ] || ! DISPLAY=:$number xdpyinfo >/dev/null 2>&1; then
    echo "with_display: Xvfb did not start a display; it said:" >&2
    if [ -s "$started/log" ]; then sed 's/^/    /' "$started/log" >&2; else echo "    nothing" >&2; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$started"
    return 1
  fi
  rm -rf "$started"
  local status=0
  DISPLAY=:$number "$@" || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return $status
}

# configure_and_build_web NAME [CMAKE-ARGS...]: the page (web/) like
# configure_and_build, by Debian's emscripten, optimised; node runs its test
# programs. emscripten's tools find their node modules through NODE_PATH.
configure_and_build_web() {
  local name=$1
  shift
  export NODE_PATH=/usr/share/nodejs
  configure_and_build "$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" "$@"
}
