#!/usr/bin/env bash
# Installs, builds the program, starts the local service stack (dev profile) and runs the
# program on it. Closing the program stops what this script started; the stack keeps its
# data (events, requests, accounts) for the next run.
# Without a display it runs on a virtual one (Xvfb), where no browser can be seen: the
# sign-in page is then opened by the stack's browser stand-in. Without a session bus it
# starts one with a keyring of the dev profile's own, unlocked, so the sign-in is
# remembered from one run to the next.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The program only; the stand-ins are scripts. Tests and benchmarks are for scripts/test.sh.
"$root/scripts/build.sh" velmor-dj-host
build="${VELMOR_BUILD_DIR:-$root/build}"
export VELMOR_DEV_DATA="${VELMOR_DEV_DATA:-$root/devstack/.data/dev}"

pids=()
session="$(mktemp -d)"
cleanup() {
    "$root/devstack/stack.sh" stop dev || true
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$session"
}
trap cleanup EXIT
# Ended from outside: the clean-up runs too (once the program has ended).
trap 'exit 130' INT
trap 'exit 143' TERM HUP

"$root/devstack/stack.sh" start dev
set -a
# shellcheck disable=SC1091
. "$root/devstack/.run/dev/env"
set +a
export VELMOR_CONFIG="$root/config/devstack.json"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    if xdpyinfo -display :77 >/dev/null 2>&1; then
        echo "❌ no display, and the virtual one (:77) is taken: is another scripts/run.sh running?" >&2
        exit 1
    fi
    echo "ℹ️ no display: running on a virtual one (Xvfb :77); the browser stand-in opens the sign-in page"
    Xvfb :77 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=:77
    for _ in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    export BROWSER="$root/devstack/browser-standin.sh"
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    # A session bus for this run, and on it the dev profile's keyring, unlocked with a
    # password made for it once and kept beside it (readable by this user only).
    keyring="$VELMOR_DEV_DATA/keyring"
    mkdir -p "$keyring"
    chmod 700 "$keyring"
    if [ ! -s "$keyring/password" ]; then
        (umask 077 && head -c 32 /dev/urandom | base64 >"$keyring/password")
    fi
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$session/bus" &
    pids+=($!)
    for _ in $(seq 1 50); do
        [ -s "$session/bus" ] && break
        sleep 0.1
    done
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$session/bus")"
    export DBUS_SESSION_BUS_ADDRESS
    mkdir -p "$session/keyring-runtime"
    env XDG_DATA_HOME="$keyring" XDG_RUNTIME_DIR="$session/keyring-runtime" \
        gnome-keyring-daemon --foreground --unlock --components=secrets <"$keyring/password" >/dev/null 2>&1 &
    pids+=($!)
    # It answers on the bus once it serves the keyring.
    for _ in $(seq 1 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi

"$build/app/velmor-dj-host" "$@"
