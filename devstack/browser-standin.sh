#!/usr/bin/env bash
# Stands in for a web browser where the machine has none (scripts/run.sh names it in
# BROWSER when it runs the program on a virtual display). It opens addresses of the local
# stack only: it follows the sign-in stand-in's redirects as a browser would and hands the
# address of the application's scheme it ends at to the desktop, as a browser does: through
# xdg-open, which starts the program's second process from its .desktop entry, and that
# process hands the callback to the running program.
# Addresses are printed without their query or fragment: those carry the sign-in's secrets.
#   devstack/browser-standin.sh URL
set -euo pipefail

url="${1:?usage: browser-standin.sh URL}"
scheme="${VELMOR_URL_SCHEME:-velmordjhost}"

# Every address in the text, without query and fragment.
redact() {
    sed -E "s#([A-Za-z][A-Za-z0-9+.-]*://[^?#[:space:]'\"]*)[?#][^[:space:]'\"]*#\\1#g"
}
say() { printf '%s\n' "$*" | redact >&2; }

local_stack() {
    case "$1" in
    http://127.0.0.1:* | http://localhost:* | "http://[::1]:"*) return 0 ;;
    *) return 1 ;;
    esac
}

if ! local_stack "$url"; then
    say "browser stand-in: opens addresses of the local stack only, not $url"
    exit 1
fi

for _ in 1 2 3 4 5 6 7 8; do
    answer="$(curl -s -o /dev/null --max-time 20 -w '%{http_code} %{redirect_url}' "$url")" || {
        say "browser stand-in: no answer from $url"
        exit 1
    }
    status="${answer%% *}"
    next="${answer#* }"
    if [ -z "$next" ]; then
        # A page, not a redirect: shown, as far as a stand-in shows anything.
        say "browser stand-in: $status $url"
        [ "${status:0:1}" = 2 ]
        exit
    fi
    case "$next" in
    "$scheme":*)
        say "browser stand-in: handing $next to the desktop"
        if ! out="$(xdg-open "$next" 2>&1)"; then
            say "browser stand-in: the desktop did not take it: $out"
            exit 1
        fi
        exit 0
        ;;
    esac
    if ! local_stack "$next"; then
        say "browser stand-in: not following a redirect off the local stack: $next"
        exit 1
    fi
    url="$next"
done
say "browser stand-in: too many redirects"
exit 1
