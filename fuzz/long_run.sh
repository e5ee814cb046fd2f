#!/usr/bin/env bash
# fuzz/long_run.sh [RUNS]: one long fuzzing run, RUNS inputs (10,000,000
# unless given), from the seeds, and how long it took.
#
# What makes it long differs from the tests' short run (fuzz/CMakeLists.txt),
# which keeps AddressSanitizer and inputs of two blocks: here the target is
# built with UndefinedBehaviorSanitizer alone, and inputs stop at 4096 bytes.
# AddressSanitizer's allocator makes every input several times slower, and an
# input of 17,500 points takes the target's independent printf check some
# milliseconds: either would stretch the run to hours. The pieces the target
# feeds the stream in still cut the records at every place.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
runs=${1:-10000000}
build=$QUORVANE_BUILD_ROOT/fuzz-long
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_FUZZ=ON -DQUORVANE_SANITIZERS=undefined -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target convert_fuzzer >/dev/null
rm -rf "$build/run"
start=$(date +%s)
status=0
bash fuzz/run.sh "$build/fuzz/convert_fuzzer" 0 "$build/run" "$runs" 4096 || status=$?
echo "long_run: $runs inputs in $(( $(date +%s) - start )) s, exit status $status"
exit $status
