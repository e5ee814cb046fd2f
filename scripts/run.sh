#!/usr/bin/env bash
# Sets the machine up, builds tracks2plt and converts the files given, or,
# with none, prints the PLT of the sample track kept in samples/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/lib.sh
bash scripts/setup.sh >&2
configure_and_build native -DQUORVANE_TESTS=OFF >&2
if [ $# -eq 0 ]; then
  exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" -o - samples/tracks.bin
fi
cd "$OLDPWD"
exec "$QUORVANE_BUILD_ROOT/native/cli/tracks2plt" "$@"
