#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix for its
# architecture, read from the program's PE header (the tests' emulator).
set -eu
pe_offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$1" | tr -d ' ')
if [ "$machine" = 8664 ]; then wine_arch=win64; else wine_arch=win32; fi
source "$(dirname "$0")/wine-env.sh"
exec "$wine" "$@"
