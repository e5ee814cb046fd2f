#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix for its
# architecture, read from the program's PE header (the tests' emulator).
set -eu
source "$(dirname "$0")/wine-env.sh"
wine_env "$1"
make_wine_prefix
exec "$wine" "$@"
