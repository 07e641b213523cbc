#!/usr/bin/env bash
# Installs, builds the program, starts the local service stack (dev profile) and runs the
# program on it. Closing the program stops what this script started; the stack keeps its
# data (events, requests, accounts) for the next run.
# Without a display it runs on a virtual one (Xvfb), where no browser can be seen: the
# sign-in page is then opened by the stack's browser stand-in. Without a session bus it
# starts one with a keyring of the dev profile's own, unlocked, so the sign-in is
# remembered from one run to the next.
# One run at a time: a second one finds the first before it touches anything (the build, the
# stack, the display, the bus), says so, brings the first one's window forward where it can and
# leaves it alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The run's lock, held by this script for as long as it runs. Nothing it starts inherits it (a
# browser the program opens may outlive the run), so a stack left behind by a run that was
# killed is never taken for a running one.
run_folder="$root/devstack/.run/dev"
mkdir -p "$run_folder"
exec {run_lock}>>"$run_folder/run.lock"
if ! flock -n "$run_lock"; then
    first="$(cat "$run_folder/run.pid" 2>/dev/null || true)"
    echo "ℹ️ Velmor DJ Host is already running from another scripts/run.sh${first:+ (process $first)}; this one leaves it and its services alone" >&2
    # On a display the program's own second start hands the wish to see the window to the
    # running one. Given no configuration it could start on, it can only hand over.
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "${VELMOR_BUILD_DIR:-$root/build}/app/velmor-dj-host" ] &&
        VELMOR_CONFIG=/nonexistent/velmor-config.json "${VELMOR_BUILD_DIR:-$root/build}/app/velmor-dj-host" \
            {run_lock}>&- >/dev/null 2>&1; then
        echo "🪟 its window was brought forward" >&2
    fi
    exit 1
fi
echo "$$" >"$run_folder/run.pid"
"$root/scripts/setup.sh" {run_lock}>&-
# The program only; the stand-ins are scripts. Tests and benchmarks are for scripts/test.sh.
"$root/scripts/build.sh" velmor-dj-host {run_lock}>&-
build="${VELMOR_BUILD_DIR:-$root/build}"
export VELMOR_DEV_DATA="${VELMOR_DEV_DATA:-$root/devstack/.data/dev}"

# What this run started, and only that, is stopped at its end.
pids=()
stack_started=""
session="$(mktemp -d)"
cleanup() {
    if [ -n "$stack_started" ]; then
        "$root/devstack/stack.sh" stop dev {run_lock}>&- || true
    fi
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

virtual_display=""
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    if xdpyinfo -display :77 >/dev/null 2>&1; then
        echo "❌ no display, and the virtual one (:77) is taken by another program" >&2
        exit 1
    fi
    virtual_display=1
fi

# A start that fails half-way leaves services of this run's own: they are stopped too.
stack_started=1
"$root/devstack/stack.sh" start dev {run_lock}>&-
set -a
# shellcheck disable=SC1091
. "$root/devstack/.run/dev/env"
set +a
export VELMOR_CONFIG="$root/config/devstack.json"

if [ -n "$virtual_display" ]; then
    echo "ℹ️ no display: running on a virtual one (Xvfb :77); the browser stand-in opens the sign-in page"
    Xvfb :77 -screen 0 1440x900x24 -nolisten tcp {run_lock}>&- >/dev/null 2>&1 &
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
    dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$session/bus" {run_lock}>&- &
    pids+=($!)
    for _ in $(seq 1 50); do
        [ -s "$session/bus" ] && break
        sleep 0.1
    done
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$session/bus")"
    export DBUS_SESSION_BUS_ADDRESS
    mkdir -p "$session/keyring-runtime"
    env XDG_DATA_HOME="$keyring" XDG_RUNTIME_DIR="$session/keyring-runtime" \
        gnome-keyring-daemon --foreground --unlock --components=secrets <"$keyring/password" {run_lock}>&- \
        >/dev/null 2>&1 &
    pids+=($!)
    # It answers on the bus once it serves the keyring.
    for _ in $(seq 1 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q true && break
        sleep 0.1
    done
fi

"$build/app/velmor-dj-host" "$@" {run_lock}>&-
