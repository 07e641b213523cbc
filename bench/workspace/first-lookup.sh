#!/usr/bin/env bash
# The first-lookup benchmark (first_lookup_bench) over the past events' files it keeps in
# $VELMOR_BENCH_DIR (default /tmp/velmor-bench; 2.2 GB, and 11 GB for 200 past events, made on
# the first run and kept for the next: remove its past-events-* when done).
#   bench/workspace/first-lookup.sh [--before <commit>] [--runs <n>] [--open] [benchmark options...]
# With --before, that commit's code runs under the same benchmark (this tree's bench/support
# and bench/workspace are copied over its own), from a work tree of its own under
# $VELMOR_BENCH_DIR; the two take turns, <n> runs each (default 3), so that both meet the
# machine as busy as it is.
# With --open, the first opening of an event in the workspace screen (first_open_bench) runs
# instead: a process of its own for every run, since only a process's first reading of the
# folder takes the program's road; each prints the opening and the store's bare lookup
# repeated after it in the same process. Its options follow, e.g. --events 200 --cold for the
# opening with 200 past events whose files are not in the page cache.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export VELMOR_BENCH_DIR="${VELMOR_BENCH_DIR:-/tmp/velmor-bench}"

before=""
runs=3
bench=first_lookup_bench
while [ $# -gt 0 ]; do
    case "$1" in
    --before) before="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --open) bench=first_open_bench; shift ;;
    *) break ;;
    esac
done

source "$root/bench/support/bench-trees.sh"
build="${VELMOR_BUILD_DIR:-$root/build}"
velmor_build_bench "$root" "$build" "$bench"
if [ -n "$before" ]; then
    tree="$(velmor_before_tree "$root" "$before" "$VELMOR_BENCH_DIR")"
    velmor_build_bench "$tree" "$tree/build" "$bench"
fi

run() { # run LABEL BINARY [options...]
    local label="$1" binary="$2"
    shift 2
    if [ "$bench" = first_open_bench ]; then
        QT_QPA_PLATFORM=offscreen "$binary" "$@" 2>&1 >/dev/null | grep -E '^  ' | sed "s/^/$label /"
    else
        "$binary" "$@" | grep '^BM_' | sed "s/^/$label /"
    fi
}

for ((i = 1; i <= runs; i++)); do
    if [ -n "$before" ]; then
        run before "$tree/build/bench/workspace/$bench" "$@"
    fi
    run now "$build/bench/workspace/$bench" "$@"
done
