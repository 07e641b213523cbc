#!/usr/bin/env bash
# Configures and builds into build/: everything (the program, the tests and the
# benchmarks), or only the targets named.
#   scripts/build.sh [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" --parallel "${VELMOR_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
