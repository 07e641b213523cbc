#!/usr/bin/env bash
# A DJ's first hour with scripts/run.sh, end to end on the virtual display run.sh starts
# when there is none, with no browser on the machine: run.sh, sign in (the browser
# stand-in, xdg-open and the program's second process carry the callback), the first-run
# setup with a folder of audio files, a new event, quit; then run.sh again: the same
# account is signed in, the library is there and so is the event, and a new event made
# from an Apple Music playlist (the stack's stand-in) gets every track through the
# callable function, with the sign-in remembered across the stack's restart.
# Driven with xdotool, with the mouse and keys a DJ would use. The program gets a home
# folder and a dev-profile data folder of its own, so nothing of the machine's user is
# touched. It uses run.sh's fixed ports and display (:77): never beside another run.sh.
#   tests/app/e2e/first-hour.sh [folder for screenshots]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
shots="${1:-}"
[ -n "$shots" ] && mkdir -p "$shots"

work="$(mktemp -d)"
home="$work/home"
music="$home/DJ Library"
mkdir -p "$home" "$music"
export DISPLAY_FOR_RUN=:77
run_pid=""

finish() {
    local status=$?
    if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
        # run.sh's own clean-up stops the stack, the display and the keyring.
        kill -TERM -- "-$run_pid" 2>/dev/null || true
        for _ in $(seq 1 450); do
            kill -0 "$run_pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL -- "-$run_pid" 2>/dev/null || true
    fi
    if [ "$status" -ne 0 ]; then
        echo "❌ first hour failed; the program's output is in $work/run*.log" >&2
    else
        rm -rf "$work"
    fi
}
trap finish EXIT

fail() {
    echo "❌ $*" >&2
    shot failure
    exit 1
}

x() { DISPLAY="$DISPLAY_FOR_RUN" "$@"; }

shot() {
    [ -n "$shots" ] || return 0
    x import -window root "$shots/first-hour-$1.png" 2>/dev/null || true
}

# The id of the visible window whose title starts so, once it is there.
window() {
    local title="$1" seconds="${2:-30}" id=""
    for _ in $(seq 1 $((seconds * 5))); do
        id="$(x xdotool search --onlyvisible --name "^$title" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then
            # Mapped is not yet drawn: a moment for its first paint.
            sleep 0.7
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

gone() {
    local title="$1" seconds="${2:-30}"
    for _ in $(seq 1 $((seconds * 5))); do
        x xdotool search --onlyvisible --name "^$title" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}

# Clicks at a point of a window, given as fractions of its width and height.
click() {
    local id="$1" fx="$2" fy="$3" geometry w h
    geometry="$(x xdotool getwindowgeometry --shell "$id")"
    w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
    h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
    echo "click $id ${w}x$h at $fx,$fy" >>"$work/clicks.log"
    x xdotool mousemove --window "$id" "$(awk -v a="$w" -v f="$fx" 'BEGIN { printf "%d", a * f }')" \
        "$(awk -v a="$h" -v f="$fy" 'BEGIN { printf "%d", a * f }')" click 1
}

# Clicks at a point given in pixels from the window's right edge and its top.
click_from_right() {
    local id="$1" dx="$2" y="$3" w
    w="$(x xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')"
    echo "click $id at $((w - dx)),$y" >>"$work/clicks.log"
    x xdotool mousemove --window "$id" "$((w - dx))" "$y" click 1
}

keys() {
    local id="$1"
    shift
    x xdotool windowfocus --sync "$id"
    x xdotool "$@"
}

logged() {
    local log="$1" pattern="$2" seconds="${3:-30}"
    for _ in $(seq 1 $((seconds * 5))); do
        grep -qF -- "$pattern" "$log" && return 0
        sleep 0.2
    done
    return 1
}

# A second of silence as 16-bit mono PCM: a real audio file the library reads.
wav() {
    local le32
    le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
    {
        printf 'RIFF'
        le32 $((36 + 16000))
        printf 'WAVEfmt '
        le32 16
        printf '\x01\x00\x01\x00'
        le32 8000
        le32 16000
        printf '\x02\x00\x10\x00data'
        le32 16000
        head -c 16000 /dev/zero
    } >"$1"
}

start_run() {
    local log="$1"
    x xdpyinfo >/dev/null 2>&1 && fail "display $DISPLAY_FOR_RUN is taken"
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u BROWSER -u XDG_CURRENT_DESKTOP \
        HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
        VELMOR_DEV_DATA="$work/devdata" \
        setsid "$root/scripts/run.sh" >"$log" 2>&1 </dev/null &
    run_pid=$!
}

# The DJ quits with File ▸ Quit (Ctrl+Q); run.sh then stops what it started.
quit_run() {
    local main="$1"
    keys "$main" key ctrl+q
    for _ in $(seq 1 600); do
        kill -0 "$run_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$run_pid" 2>/dev/null && fail "run.sh did not end after the program quit"
    wait "$run_pid" || true
    run_pid=""
    if curl -s -o /dev/null --max-time 2 http://127.0.0.1:8085/; then
        fail "the database emulator still runs after run.sh ended"
    fi
}

for name in "First Dance" "Last Call" "Ünïcødé Anthem"; do
    wav "$music/$name.wav"
done

# --- First run: sign in, set up the library, make an event, quit.
echo "🔄 first run (the first build and set-up can take a while)"
start_run "$work/run1.log"
main="$(window "Velmor DJ Host" 1800)" || fail "the window did not come up"
logged "$work/run1.log" "👤 No user signed in" 60 || fail "no signed-out start"
shot 1-sign-in
click "$main" 0.5 0.69 # "Sign in with Apple"
logged "$work/run1.log" "Is Signed In: true" 60 || fail "the sign-in did not complete"
uid="$(sed -n 's/^👤 User signed in: //p' "$work/run1.log" | head -n 1)"
[ -n "$uid" ] || fail "no user id in the log"
grep -q "handing velmordjhost://auth/callback to the desktop" "$work/run1.log" ||
    fail "the callback did not go through the browser stand-in and the desktop"
if grep -Eq "(state|nonce|id_token)=" "$work/run1.log"; then
    fail "an address with its query reached the output"
fi

setup="$(window "Welcome to Velmor DJ Host")" || fail "the first-run setup did not open"
shot 2-setup
click "$setup" 0.5 0.746 # "Choose Music Folder"
panel="$(window "Select your music library folder")" || fail "no folder panel"
keys "$panel" type --delay 5 "$music"
keys "$panel" key Return
logged "$work/run1.log" "✅ Scan complete: 3 files cached" 60 || fail "the library was not scanned"
sleep 0.5
shot 3-setup-complete
click "$setup" 0.5 0.824 # "Get Started"
gone "Welcome to Velmor DJ Host" || fail "the setup did not close"

event="First Hour $(date +%H%M%S)"
keys "$main" key ctrl+n
sheet="$(window "Create New Event")" || fail "Ctrl+N opened no sheet"
keys "$sheet" type --delay 5 "$event"
click "$sheet" 0.611 0.881 # "Create"
logged "$work/run1.log" "✅ Created event: $event" 30 || fail "the event was not created"
sleep 1
shot 4-event
quit_run "$main"
[ -n "$(find "$work/devdata/firestore" -name '*.overall_export_metadata' 2>/dev/null)" ] ||
    fail "the database was not kept"
[ -f "$work/devdata/auth/firebase-export-metadata.json" ] || fail "the accounts were not kept"

# --- Second run: the same DJ, signed in, with the library and the event.
echo "🔄 second run"
start_run "$work/run2.log"
main="$(window "Velmor DJ Host" 600)" || fail "the window did not come up again"
logged "$work/run2.log" "Is Signed In: true" 60 || fail "the sign-in was not remembered"
grep -q "👤 User signed in: $uid" "$work/run2.log" || fail "another account is signed in"
logged "$work/run2.log" "✅ Loaded 1 events" 30 || fail "the event did not come back"
sleep 2
shot 5-second-run
if x xdotool search --onlyvisible --name "^Welcome to Velmor DJ Host" >/dev/null 2>&1; then
    fail "the setup opened again although the library was scanned"
fi

# A new event from a playlist: every track goes in through the callable, which checks the
# remembered sign-in's token.
click_from_right "$main" 83 144 # "New Event" of the events screen
chooser="$(window "Create New Event")" || fail "the New Event button opened no chooser"
shot 6-chooser
click "$chooser" 0.5 0.43 # "From Apple Music Playlist"
importer="$(window "New Event from Apple Music")" || fail "the Apple Music sheet did not open"
keys "$importer" type --delay 5 "https://music.apple.com/us/playlist/first-hour/pl.velmor-generated-5"
keys "$importer" key Return
logged "$work/run2.log" "✅ Total tracks loaded: 5" 30 || fail "the playlist did not load"
sleep 1
shot 7-playlist-loaded
click "$importer" 0.893 0.949 # "Create Event"
logged "$work/run2.log" "📊 Import complete: " 60 || fail "the import did not end"
grep -q "📊 Import complete: 5 succeeded, 0 failed out of 5 total" "$work/run2.log" ||
    fail "the import did not submit every track: $(grep -m 1 "Error details" "$work/run2.log" || true)"
gone "New Event from Apple Music" || fail "the sheet did not close after the import"
sleep 1
shot 8-imported
quit_run "$main"

echo "✅ first hour: signed in as $uid, library of 3 files, event \"$event\" kept across runs, 5 tracks imported after the restart"
