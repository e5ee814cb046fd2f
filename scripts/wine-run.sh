#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix for its
# architecture, read from the program's PE header (the tests' emulator).
set -eu
wine_exe=$1
source "$(dirname "$0")/wine-env.sh"
exec "$wine" "$@"
