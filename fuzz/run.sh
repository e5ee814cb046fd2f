#!/usr/bin/env bash
# fuzz/run.sh FUZZER SECONDS WORK: runs the fuzz target for SECONDS from the
# seeds in fuzz/corpus. What it adds to the corpus goes to WORK/corpus and a
# failing input to WORK/, never into the seeds; the final figures are printed.
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$work/corpus"
# Each input is written to a file and converted there: memory-backed is faster.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Inputs up to two read blocks long (8192 records each) reach the block joins.
exec "$fuzzer" -max_total_time="$seconds" -max_len=140000 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
