#!/usr/bin/env bash
# The first-lookup benchmark (first_lookup_bench) over the past events' files it keeps in
# $VELMOR_BENCH_DIR (default /tmp/velmor-bench; 2.2 GB, made on the first run and kept for
# the next: remove its past-events-* when done).
#   bench/workspace/first-lookup.sh [--before <commit>] [--runs <n>] [benchmark options...]
# With --before, that commit's code runs under the same benchmark (this tree's bench/support
# and bench/workspace are copied over its own), from a work tree of its own under
# $VELMOR_BENCH_DIR; the two take turns, <n> runs each (default 3), so that both meet the
# machine as busy as it is.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export VELMOR_BENCH_DIR="${VELMOR_BENCH_DIR:-/tmp/velmor-bench}"

before=""
runs=3
while [ $# -gt 0 ]; do
    case "$1" in
    --before) before="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) break ;;
    esac
done

source "$root/bench/support/bench-trees.sh"
build="${VELMOR_BUILD_DIR:-$root/build}"
velmor_build_bench "$root" "$build" first_lookup_bench
if [ -n "$before" ]; then
    tree="$(velmor_before_tree "$root" "$before" "$VELMOR_BENCH_DIR")"
    velmor_build_bench "$tree" "$tree/build" first_lookup_bench
fi

run() { # run LABEL BINARY [options...]
    local label="$1" binary="$2"
    shift 2
    "$binary" "$@" | grep '^BM_' | sed "s/^/$label /"
}

for ((i = 1; i <= runs; i++)); do
    if [ -n "$before" ]; then
        run before "$tree/build/bench/workspace/first_lookup_bench" "$@"
    fi
    run now "$build/bench/workspace/first_lookup_bench" "$@"
done
