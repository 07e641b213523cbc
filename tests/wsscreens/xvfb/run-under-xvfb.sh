#!/bin/sh
# Runs a test program on an Xvfb display of its own: the first free display from :94 on.
# The server is stopped by its process id when the program ends.
set -u
display=""
for n in 94 95 96 97 98 99; do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
if [ -z "$display" ]; then
    echo "no free X display for Xvfb" >&2
    exit 1
fi
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT INT TERM
# Wait until the server takes connections.
i=0
while ! xdpyinfo -display "$display" >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start on $display" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
