#!/usr/bin/env bash
# The live-queue benchmark on the test stack's emulator, started here on ports of its own
# (VELMOR_TEST_PORT_BASE, default 14000) and stopped again.
#   bench/workspace/live-queue.sh [--before <commit>] [live_queue_bench options...]
# With --before, that commit's code runs first under the same benchmark (this tree's
# bench/support and bench/workspace are copied over its own), from a work tree of its own
# under $VELMOR_BENCH_DIR (default /tmp/velmor-bench), and the figures are printed side by
# side. The program's diagnostics are kept in live-queue-*.log there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bench_dir="${VELMOR_BENCH_DIR:-/tmp/velmor-bench}"
export VELMOR_TEST_PORT_BASE="${VELMOR_TEST_PORT_BASE:-14000}"

before=""
if [ "${1:-}" = "--before" ]; then
    before="$2"
    shift 2
fi

source "$root/bench/support/bench-trees.sh"
build="${VELMOR_BUILD_DIR:-$root/build}"
velmor_build_bench "$root" "$build" live_queue_bench
if [ -n "$before" ]; then
    tree="$(velmor_before_tree "$root" "$before" "$bench_dir")"
    velmor_build_bench "$tree" "$tree/build" live_queue_bench
fi

"$root/devstack/stack.sh" start test >/dev/null
trap '"$root/devstack/stack.sh" stop test >/dev/null' EXIT
env_lines="$("$root/devstack/stack.sh" env test)"
mkdir -p "$bench_dir"
if [ -n "$before" ]; then
    env $env_lines "$tree/build/bench/workspace/live_queue_bench" "$@" --out "$bench_dir/live-queue-before.json" \
        >"$bench_dir/live-queue-before.log" 2>/dev/null
    env $env_lines "$build/bench/workspace/live_queue_bench" "$@" --baseline "$bench_dir/live-queue-before.json" \
        --out "$bench_dir/live-queue-now.json" >"$bench_dir/live-queue-now.log"
else
    env $env_lines "$build/bench/workspace/live_queue_bench" "$@" --out "$bench_dir/live-queue-now.json" \
        >"$bench_dir/live-queue-now.log"
fi
