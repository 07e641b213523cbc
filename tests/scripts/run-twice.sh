#!/usr/bin/env bash
# scripts/run.sh started again while a first run's program runs: the second run says so and
# ends before it touches anything (the installer, the build, the stack, a display, a bus), on a
# display it only hands the wish to see the window to the running program, and the first run's
# stack and program are left alone; when the first run's program ends, that run stops the stack
# it started, once. run.sh runs from a tree of its own, over stand-ins that write down each
# call: the installer, the build, the stack, the program, Xvfb and xdpyinfo (which says that
# every display answers).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tree="$(mktemp -d)"
first=""
finish() {
    touch "$tree/quit"
    if [ -n "$first" ]; then
        kill "$first" 2>/dev/null || true
        wait "$first" 2>/dev/null || true
    fi
    rm -rf "$tree"
}
trap finish EXIT
fail() {
    echo "❌ $*" >&2
    echo "--- calls:" >&2
    cat "$tree/calls" >&2 || true
    for out in "$tree"/*.out; do
        echo "--- $(basename "$out"):" >&2
        cat "$out" >&2
    done
    exit 1
}

mkdir -p "$tree/scripts" "$tree/devstack" "$tree/build/app" "$tree/config" "$tree/bin"
cp "$root/scripts/run.sh" "$tree/scripts/run.sh"
touch "$tree/calls"
# stand_in PATH LINE: a script that writes down "<run> LINE" (LINE may use the arguments).
stand_in() {
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$1"
    chmod +x "$1"
}
stand_in "$tree/scripts/setup.sh" 'echo "$RUN setup" >>"$CALLS"'
stand_in "$tree/scripts/build.sh" 'echo "$RUN build" >>"$CALLS"'
stand_in "$tree/devstack/stack.sh" 'echo "$RUN stack $1" >>"$CALLS"
[ "$1" = start ] && mkdir -p "$(dirname "$0")/.run/dev" && echo "VELMOR_PROJECT_ID=demo" >"$(dirname "$0")/.run/dev/env"
exit 0'
# The program: on the dev configuration it runs until the test ends it; on any other it is a
# second start handing over to the running one.
stand_in "$tree/build/app/velmor-dj-host" 'echo "$RUN program ${VELMOR_CONFIG##*/}" >>"$CALLS"
if [ "${VELMOR_CONFIG##*/}" = devstack.json ]; then
    until [ -e "$(dirname "$0")/../../quit" ]; do sleep 0.05; done
fi
exit 0'
stand_in "$tree/bin/Xvfb" 'echo "$RUN Xvfb $*" >>"$CALLS"; sleep 30'
stand_in "$tree/bin/xdpyinfo" 'exit 0'
export CALLS="$tree/calls" PATH="$tree/bin:$PATH" VELMOR_DEV_DATA="$tree/data"
unset VELMOR_BUILD_DIR

# wait_for TEXT: the calls hold the line within 20 s.
wait_for() {
    for _ in $(seq 1 400); do
        grep -qxF -- "$1" "$tree/calls" && return 0
        sleep 0.05
    done
    fail "no call \"$1\""
}

# The first run, on a display and a bus of its own as a desktop session has them.
RUN=first DISPLAY=:999 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$tree/scripts/run.sh" >"$tree/first.out" 2>&1 &
first=$!
wait_for "first program devstack.json"

# A second run without a display, and a third one on a desktop's display; neither may run on.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS RUN=second \
    timeout 20 "$tree/scripts/run.sh" >"$tree/second.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the second run ended as if it had run"
status=0
env -u WAYLAND_DISPLAY RUN=third DISPLAY=:999 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    timeout 20 "$tree/scripts/run.sh" >"$tree/third.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the third run ended as if it had run"
for out in second third; do
    grep -q "already running from another scripts/run.sh (process $first)" "$tree/$out.out" ||
        fail "the $out run did not say that the first one runs"
done
grep -q "brought forward" "$tree/third.out" || fail "the third run did not bring the window forward"
grep -q "brought forward" "$tree/second.out" && fail "the second run, without a display, claims a window"
# What the later runs did: the third one's hand-over, nothing else.
later="$(grep -E '^(second|third) ' "$tree/calls" || true)"
[ "$later" = "third program velmor-config.json" ] || fail "the later runs touched what the first one runs"
kill -0 "$first" 2>/dev/null || fail "the first run ended"

# The first run's program ends: that run stops the stack it started, once.
touch "$tree/quit"
status=0
wait "$first" || status=$?
first=""
[ "$status" -eq 0 ] || fail "the first run ended with $status"
[ "$(grep -c '^first stack stop$' "$tree/calls")" -eq 1 ] || fail "the first run did not stop its stack once"
[ "$(grep -c ' stack stop$' "$tree/calls")" -eq 1 ] || fail "a stack was stopped by another run"
echo "✅ one run at a time"
