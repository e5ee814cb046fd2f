#!/usr/bin/env bash
# Runs the page's six engine suites (three engines, from disk and served)
# ROUNDS times in a row, 5 unless given, as scripts/test.sh runs them once
# (as many at a time as the machine has cores), and says how each run of
# each suite ended; every round's output is kept in build/web/page-runs/.
# For measuring how steady the suites are, never for passing them. Needs the
# web tree that scripts/test.sh builds.
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
out=${QUORVANE_BUILD_ROOT:-$PWD/build}/web/page-runs
mkdir -p "$out"
for round in $(seq "$rounds"); do
  (cd "$out/.." && ctest -R '^page_(chromium|firefox|webkit)_(file|http)$' --output-on-failure -j "$(nproc)") \
    >"$out/round-$round.log" 2>&1
  grep -E 'Test +#' "$out/round-$round.log" | sed "s/^/round $round: /"
done | tee "$out/summary.txt"
