#!/usr/bin/env bash
# Installs, builds, starts the local service stack and runs the program on it.
# Without a display it runs on a virtual one (Xvfb). Closing the program stops the stack.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${VELMOR_BUILD_DIR:-$root/build}"

"$root/devstack/stack.sh" start dev
trap '"$root/devstack/stack.sh" stop dev' EXIT
set -a
# shellcheck disable=SC1091
. "$root/devstack/.run/dev/env"
set +a
export VELMOR_CONFIG="$root/config/devstack.json"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "ℹ️ no display: running on a virtual one (Xvfb :77)"
    Xvfb :77 -screen 0 1440x900x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; "$root/devstack/stack.sh" stop dev' EXIT
    export DISPLAY=:77
    sleep 1
fi
"$build/app/velmor-dj-host" "$@"
