#!/usr/bin/env bash
# wine-prefixes.sh ARCH start|stop: start makes the Wine prefixes the tests of
# the ARCH (win32 or win64) build use, before they start (the project's, and
# as root also that of the unprivileged user the fault tests run programs
# as), and starts the project prefix's Wine server and services
# (start_wine_server), kept running until stop.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_env "$1"
case $2 in
  start)
    make_wine_prefix
    if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
      user_wine_prefix nobody >/dev/null
    fi
    start_wine_server
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
