#!/usr/bin/env bash
# fuzz/run.sh FUZZER SECONDS WORK [RUNS [MAX_LEN]]: runs the fuzz target for
# SECONDS (or, with RUNS, until it has run that many inputs) from the seeds in
# fuzz/corpus and those the build made from the tests' fixtures (seeds/ beside
# FUZZER), on inputs of up to MAX_LEN bytes (140000: two blocks of 8192
# records, to reach the joins between blocks). What it adds to the corpus goes
# to WORK/corpus and a failing input to WORK/, never into the seeds; the final
# figures are printed.
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3 runs=${4:--1} max_len=${5:-140000}
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
fixture_seeds=$(cd "$(dirname "$fuzzer")" && pwd)/seeds
mkdir -p "$work/corpus"
# A share of the inputs is converted through real files: memory-backed is faster.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
exec "$fuzzer" -max_total_time="$seconds" -runs="$runs" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds" "$fixture_seeds"
