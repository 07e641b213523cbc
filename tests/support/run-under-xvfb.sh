#!/bin/sh
# Runs a program on a virtual display of its own: starts Xvfb on the first free display
# number from :140 on (the next one when another run took it first), waits until it takes
# connections, runs the program there and stops that Xvfb by its process id.
#   tests/support/run-under-xvfb.sh PROGRAM [ARGUMENTS...]
set -u
server=""
for n in $(seq 140 199); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    i=0
    while kill -0 "$pid" 2>/dev/null && ! xdpyinfo -display ":$n" >/dev/null 2>&1; do
        i=$((i + 1))
        [ "$i" -gt 100 ] && break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1; then
        server=$pid
        display=":$n"
        break
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
[ -n "$server" ] || { echo "no virtual display could be started" >&2; exit 1; }
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT INT TERM
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
