# Sourced by whatever runs Windows programs under Wine; defines functions and
# does nothing else. wine_env chooses the project's prefix and Wine's
# settings, make_wine_prefix makes the prefix ready.

# wine_env ARCH|EXE: points Wine at the project's prefix for ARCH (win32 or
# win64), or for the architecture that the Windows program EXE's PE header
# names: exports WINEPREFIX and Wine's settings, sets wine_arch, and $wine to
# the loader to run programs with. QUORVANE_WINEPREFIX_DIR overrides the
# folder that holds the prefixes (build/ of the repository).
wine_env() {
  case $1 in
    win32 | win64) wine_arch=$1 ;;
    *)
      local pe_offset
      pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
      if [ "$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ')" = 8664 ]; then
        wine_arch=win64
      else
        wine_arch=win32
      fi
      ;;
  esac
  # BASH_SOURCE names this file here, as the caller sourced it.
  wineprefix_dir=${QUORVANE_WINEPREFIX_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
  export WINEPREFIX=$wineprefix_dir/wineprefix-$wine_arch
  export WINEARCH=$wine_arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine takes the ANSI code page from the locale: ru_RU gives Windows-1251.
  export LANG=ru_RU.UTF-8
  unset LC_ALL
  if [ "$wine_arch" = win64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi
}

# make_wine_prefix [PREFIX [USER]]: makes PREFIX ($WINEPREFIX without) a
# ready prefix unless it is one; with USER (when root), a prefix of USER's
# own, Wine running as USER. Needs wine_env first.
make_wine_prefix() {
  local prefix=${1:-$WINEPREFIX} user=${2:-}
  [ -e "$prefix/.quorvane-ready" ] && return
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -e "$prefix/.quorvane-ready" ] && exit 0
    local as=(env WINEPREFIX="$prefix")
    if [ -n "$user" ]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      chown "$user" "$prefix"
      as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- env HOME="$prefix" WINEPREFIX="$prefix")
    fi
    "${as[@]}" "$wine" wineboot -i >/dev/null 2>&1
    # No window manager on Xvfb: unmanaged windows don't wait for one.
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n' >"$prefix/x11.reg"
    "${as[@]}" "$wine" regedit /S "$prefix/x11.reg" >/dev/null 2>&1
    # Debian's Wine looks for its fonts at a broken path.
    "${as[@]}" cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    "${as[@]}" wineserver -w
    touch "$prefix/.quorvane-ready"
  ) 9>"$prefix.lock"
}

# user_wine_prefix USER: the ready prefix of USER (Wine runs only in a prefix
# that belongs to the user running it), beside the project's where USER can
# reach it, else in the temporary folder. Prints its path.
user_wine_prefix() {
  local user=$1 base=$wineprefix_dir
  if ! setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- test -x "$base" 2>/dev/null; then
    base=${TMPDIR:-/tmp}
  fi
  make_wine_prefix "$base/wineprefix-$wine_arch-$user" "$user"
  echo "$base/wineprefix-$wine_arch-$user"
}

# start_wine_server [PERSISTENCE]: starts the prefix's Wine server, kept
# PERSISTENCE seconds after its last program (for good without), and the
# services its first program starts, all detached from the caller's output:
# a server that a test's program started would hold that test's output open,
# and ctest would wait for it as long as later tests kept the server busy.
start_wine_server() {
  wineserver -p${1:-} </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
}
