#!/usr/bin/env bash
# Starts and stops the local service stack on loopback, by process group.
#   devstack/stack.sh start [dev|test]   start every service of the profile, wait until ready
#   devstack/stack.sh stop  [dev|test]   stop what start started
#   devstack/stack.sh env   [dev|test]   print the addresses as shell assignments
# The dev profile serves the program; the test profile serves the test suites, on
# other ports, so both can run at once.
# The dev profile keeps its data between runs (events, requests, signed-in accounts): stop
# exports the databases into $VELMOR_DEV_DATA (default devstack/.data/dev) before it ends
# them, start imports what is there. The test profile starts empty every time.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="${1:-}"
profile="${2:-dev}"

case "$profile" in
dev) base=0 ;;
test) base=${VELMOR_TEST_PORT_BASE:-10000} ;; # a second test run beside a first: another base
*) echo "unknown profile: $profile" >&2; exit 2 ;;
esac

project_id="demo-velmor"
firestore_port=$((8085 + base))
auth_port=$((9099 + base))
functions_port=$((5001 + base))
hub_port=$((4400 + base))
logging_port=$((4500 + base))
web_port=$((8095 + base))
music_port=$((8090 + base))
# The only client credentials the accounts stand-in accepts; no registration anywhere.
spotify_client_id=5ca1ab1e0000000000000000000000c1
spotify_client_secret=5ca1ab1e0000000000000000000000c2
run="$here/.run/$profile"
data=""
[ "$profile" = dev ] && data="${VELMOR_DEV_DATA:-$here/.data/dev}"

print_env() {
    cat <<ENV
VELMOR_PROJECT_ID=$project_id
VELMOR_FIRESTORE_EMULATOR=127.0.0.1:$firestore_port
VELMOR_AUTH_EMULATOR=127.0.0.1:$auth_port
VELMOR_FUNCTIONS_EMULATOR=127.0.0.1:$functions_port
VELMOR_WEB_STANDIN=127.0.0.1:$web_port
VELMOR_MUSIC_STANDIN=127.0.0.1:$music_port
VELMOR_SPOTIFY_CLIENT_ID=$spotify_client_id
VELMOR_SPOTIFY_CLIENT_SECRET=$spotify_client_secret
ENV
}

# poll NAME WHAT LOG SECONDS CHECK...: run the check until it succeeds, or fail with the
# log ("❌ NAME did not WHAT within SECONDS").
poll() {
    local name="$1" what="$2" log="$3" seconds="$4"
    shift 4
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "❌ $name did not $what within ${seconds}s; its log:" >&2
            cat "$log" >&2 || true
            return 1
        fi
        sleep 0.2
    done
}

# answers URL NOT_YET: the URL answers with an HTTP status other than NOT_YET.
answers() {
    local status
    status="$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$1" 2>/dev/null || true)"
    [ -n "$status" ] && [ "$status" != "000" ] && [ "$status" != "$2" ]
}

# wait_for NAME URL LOG SECONDS [NOT_YET]: poll until the URL answers (with a status other
# than NOT_YET, when given) or fail with the log.
wait_for() {
    # Any other HTTP answer counts: the callable endpoint answers a bare GET with an error status.
    poll "$1" "come up" "$3" "$4" answers "$2" "${5:-000}"
}

# wait_for_line NAME TEXT LOG SECONDS: poll until the log holds the text, or fail with it.
wait_for_line() {
    poll "$1" finish "$3" "$4" grep -qF -- "$2" "$3"
}

# start_group NAME LOG COMMAND...: starts COMMAND in a new process group, remembering its id.
start_group() {
    local name="$1" log="$2"
    shift 2
    setsid "$@" >"$log" 2>&1 </dev/null &
    echo $! >"$run/$name.pid"
}

# stop_group NAME [SECONDS]: ends the group, waiting SECONDS (5) for it to finish on its own.
stop_group() {
    local name="$1" seconds="${2:-5}" pidfile="$run/$1.pid"
    [ -f "$pidfile" ] || return 0
    local pid
    pid="$(cat "$pidfile")"
    if kill -0 "$pid" 2>/dev/null; then
        # The group holds the wrapper scripts and the JVM / node processes under them.
        kill -TERM -- "-$pid" 2>/dev/null || true
        for _ in $(seq 1 $((seconds * 10))); do
            kill -0 -- "-$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

# The dev profile's database, exported while it still runs (the Cloud CLI emulator's own
# export on exit fails on a signal): the new export replaces the kept one only when complete.
export_firestore() {
    [ -n "$data" ] && [ -f "$run/firestore.pid" ] && kill -0 "$(cat "$run/firestore.pid")" 2>/dev/null || return 0
    local fresh="$data/firestore.new"
    rm -rf "$fresh" && mkdir -p "$fresh"
    if curl -sf -o /dev/null --max-time 60 -X POST -H 'Content-Type: application/json' \
        -d "{\"database\":\"projects/$project_id/databases/(default)\",\"export_directory\":\"$fresh\"}" \
        "http://127.0.0.1:$firestore_port/emulator/v1/projects/$project_id:export"; then
        rm -rf "$data/firestore.old"
        [ -d "$data/firestore" ] && mv "$data/firestore" "$data/firestore.old"
        mv "$fresh" "$data/firestore" && rm -rf "$data/firestore.old"
        echo "💾 database kept in ${data#$here/}/firestore"
    else
        rm -rf "$fresh"
        echo "⚠️ the database could not be exported; the last kept copy stays" >&2
    fi
}

write_firebase_config() {
    local functions=""
    if [ -f "$here/functions/package.json" ] && [ -d "$here/functions/node_modules" ]; then
        # firebase-tools resolves the source against the config file's folder ($run).
        functions="\"functions\": {\"source\": \"../../functions\"},"
    fi
    cat >"$run/firebase.json" <<JSON
{
  $functions
  "emulators": {
    "auth": {"host": "127.0.0.1", "port": $auth_port},
    "functions": {"host": "127.0.0.1", "port": $functions_port},
    "hub": {"host": "127.0.0.1", "port": $hub_port},
    "logging": {"host": "127.0.0.1", "port": $logging_port},
    "ui": {"enabled": false},
    "singleProjectMode": true
  }
}
JSON
    [ -n "$functions" ] && echo "auth,functions" || echo "auth"
}

# port_open PORT: something listens on the loopback port.
port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# wait_for_free_ports: the profile's ports, free again after an earlier stack of this
# profile was stopped (its processes may take a moment to go). A port held by anyone else
# fails the start: answers from a foreign service would pass for ours.
wait_for_free_ports() {
    local deadline=$((SECONDS + 30)) port taken
    while true; do
        taken=""
        for port in $firestore_port $auth_port $functions_port $hub_port $logging_port $web_port $music_port; do
            port_open "$port" && taken="$port"
        done
        [ -z "$taken" ] && return 0
        if ((SECONDS >= deadline)); then
            echo "❌ port $taken of the $profile stack is taken by another program:" >&2
            ss -ltnp "sport = :$taken" >&2 2>/dev/null || true
            return 1
        fi
        sleep 0.2
    done
}

# check_alive NAME...: each started group is still running (it did not give up on a port).
check_alive() {
    local name
    for name in "$@"; do
        [ -f "$run/$name.pid" ] || continue
        if ! kill -0 "$(cat "$run/$name.pid")" 2>/dev/null; then
            echo "❌ $name ended right after starting; its log:" >&2
            cat "$run/$name.log" >&2 || true
            return 1
        fi
    done
}

start() {
    mkdir -p "$run"
    stop_all
    wait_for_free_ports
    local firestore_import=() auth_data=() auth_imported=""
    if [ -n "$data" ]; then
        mkdir -p "$data"
        local kept
        kept="$(find "$data/firestore" -maxdepth 2 -name '*.overall_export_metadata' 2>/dev/null | head -n 1 || true)"
        [ -n "$kept" ] && firestore_import=(--import-data="$kept")
        # The Authentication emulator exports itself when it is stopped gracefully.
        auth_data=(--export-on-exit "$data/auth")
        if [ -f "$data/auth/firebase-export-metadata.json" ]; then
            auth_data+=(--import "$data/auth")
            auth_imported=1
        fi
    fi
    start_group firestore "$run/firestore.log" \
        gcloud emulators firestore start --host-port="127.0.0.1:$firestore_port" --rules="$here/firestore.rules" \
        "${firestore_import[@]}"

    local only
    only="$(write_firebase_config)"
    # METADATA_SERVER_DETECTION=none: the Functions emulator would otherwise probe the cloud
    # metadata server for credentials, which is traffic off loopback.
    # TMPDIR of its own: the emulators' hub finds itself again (for the export on exit)
    # through a file named after the project in the temporary folder, which every stack of
    # the same project on this machine would otherwise share.
    mkdir -p "$run/tmp"
    start_group firebase "$run/firebase.log" env FIRESTORE_EMULATOR_HOST="127.0.0.1:$firestore_port" \
        METADATA_SERVER_DETECTION=none TMPDIR="$run/tmp" \
        "$here/node_modules/.bin/firebase" emulators:start --only "$only" --project "$project_id" \
        --config "$run/firebase.json" "${auth_data[@]}"

    if [ -f "$here/web/server.js" ]; then
        start_group web "$run/web.log" env VELMOR_AUTH_EMULATOR="127.0.0.1:$auth_port" \
            node "$here/web/server.js" "$web_port"
    fi
    start_group music "$run/music.log" env VELMOR_SPOTIFY_CLIENT_ID="$spotify_client_id" \
        VELMOR_SPOTIFY_CLIENT_SECRET="$spotify_client_secret" node "$here/music/server.js" "$music_port"

    wait_for "Firestore emulator" "http://127.0.0.1:$firestore_port/" "$run/firestore.log" 60
    wait_for "Authentication emulator" "http://127.0.0.1:$auth_port/" "$run/firebase.log" 60
    if [ "$only" = "auth,functions" ]; then
        # The emulator answers 404 until it has loaded the functions.
        wait_for "Functions emulator" "http://127.0.0.1:$functions_port/$project_id/us-central1/submitRequest" \
            "$run/firebase.log" 90 404
    fi
    if [ -f "$run/web.pid" ]; then
        wait_for "sign-in stand-in" "http://127.0.0.1:$web_port/health" "$run/web.log" 30
    fi
    wait_for "music services stand-in" "http://127.0.0.1:$music_port/health" "$run/music.log" 30
    if [ -n "$auth_imported" ]; then
        # The accounts are imported once the emulator answers, each stamped with the time of
        # the import, which would revoke every remembered sign-in: they get their own back.
        wait_for_line "The accounts' import" "All emulators ready" "$run/firebase.log" 90
        node "$here/keep-valid-since.js" "$data/auth" "$auth_port" "$project_id"
    fi
    check_alive firestore firebase web music
    print_env >"$run/env"
    echo "✅ local service stack ($profile) is up"
}

stop_all() {
    export_firestore
    stop_group music
    stop_group web
    # Given time for the export on exit of the dev profile's accounts.
    stop_group firebase 60
    stop_group firestore
}

case "$cmd" in
start) start ;;
stop) stop_all; echo "🧹 local service stack ($profile) stopped" ;;
env) print_env ;;
*) echo "usage: $0 start|stop|env [dev|test]" >&2; exit 2 ;;
esac
