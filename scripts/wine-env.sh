# Sourced after setting wine_arch to win32 or win64: points Wine at the
# project's prefix for that architecture, creating it on first use, and sets
# $wine to the loader to run programs with. QUORVANE_WINEPREFIX_DIR overrides
# the folder that holds the prefixes.
#
# Some kernels run no 32-bit code at all ("32-bit emulation disabled"): there
# only win64 works, and the 32-bit programs' tests run on their x64 twins.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${QUORVANE_WINEPREFIX_DIR:-$repo_root/build}/wineprefix-$wine_arch
export WINEARCH=$wine_arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the ANSI code page from the locale: ru_RU gives Windows-1251.
export LANG=ru_RU.UTF-8
unset LC_ALL
if [ "$wine_arch" = win64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi

if [ ! -e "$WINEPREFIX/.quorvane-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.quorvane-ready" ]; then
      "$wine" wineboot -i >/dev/null 2>&1
      # No window manager on Xvfb: unmanaged windows don't wait for one.
      printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n' >"$WINEPREFIX/x11.reg"
      "$wine" regedit /S "$WINEPREFIX/x11.reg" >/dev/null 2>&1
      # Debian's Wine looks for its fonts at a broken path.
      cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
      wineserver -w
      touch "$WINEPREFIX/.quorvane-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
