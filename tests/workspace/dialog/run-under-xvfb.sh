#!/bin/sh
# Runs a test program on a virtual display of its own: starts Xvfb on a free display
# number (the next one when another run took it first), runs the program there and stops
# that Xvfb by its process id.
set -u
xvfb=""
for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
        xvfb=$pid
        display=$n
        break
    fi
done
[ -n "$xvfb" ] || { echo "no virtual display could be started" >&2; exit 1; }
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT INT TERM
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
