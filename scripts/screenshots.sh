#!/usr/bin/env bash
# Takes the README's pictures of the program's screens on the local test stack, on a
# virtual display of its own, into docs/screenshots (or the folder given):
#   scripts/screenshots.sh [output folder]
# Builds the picture program first; starts the test profile of the service stack and stops
# it again when done (VELMOR_TEST_PORT_BASE moves its ports, as for the tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMOR_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target velmor_screenshots
"$root/devstack/stack.sh" start test
trap '"$root/devstack/stack.sh" stop test' EXIT
mkdir -p "$out"
# shellcheck disable=SC2046 # one assignment per line of the stack's addresses
env $("$root/devstack/stack.sh" env test) VELMOR_SOURCE_DIR="$root" \
    "$root/tests/support/run-under-xvfb.sh" "$build/tests/app/screenshots/velmor_screenshots" "$out"
