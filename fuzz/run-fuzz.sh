#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: run-fuzz.sh <binary> <seconds> <seeds folder>
# <work folder>. New inputs go to the work folder's corpus (the seeds stay as they are);
# a crash leaves its input there as crash-* and fails the run.
set -euo pipefail
binary="$1" seconds="$2" seeds="$3" work="$4"
mkdir -p "$work/corpus"
[ -d "$seeds" ] || seeds=""
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" ${seeds:+"$seeds"}
