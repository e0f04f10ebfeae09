#!/usr/bin/env bash
# Runs a command under a virtual X screen of its own, which neither races for its display
# number nor refuses clients while it starts over (see -noreset below). `xvfb-run -a` picks the
# first number without a server lock, so tests started at the same moment can pick the same one;
# here a number is claimed first, by a directory made atomically, from 200 up (above the
# numbers `xvfb-run -a` counts up through from 99).
# Usage: with-xvfb.sh [XVFB-RUN OPTIONS --] COMMAND [ARGS...] (-s: the server's arguments,
# 1280x720x24 by default).
set -euo pipefail
opts=()
server_args="-screen 0 1280x720x24"
if [[ " $* " == *" -- "* ]]; then
    while [[ $1 != -- ]]; do
        if [[ $1 == -s ]]; then
            server_args=$2
            shift 2
            continue
        fi
        opts+=("$1")
        shift
    done
    shift
fi
# -noreset: by default the server starts over whenever its last client leaves, and a client
# connecting in that moment (a game starting while a test's xdotool has just looked for its
# window) is refused with "Failed to open display".
opts+=(-s "$server_args -noreset")
claims="${TMPDIR:-/tmp}/farmhop-x-displays"
mkdir -p "$claims"
num=""
for n in $(seq 200 599); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    # A claim left by a killed run (no server behind it, an hour old) is taken over.
    if [[ -d $claims/$n && -n $(find "$claims/$n" -maxdepth 0 -mmin +60 2>/dev/null) ]]; then
        rmdir "$claims/$n" 2>/dev/null || true
    fi
    if mkdir "$claims/$n" 2>/dev/null; then
        num=$n
        break
    fi
done
if [[ -z $num ]]; then
    echo "with-xvfb.sh: no free display number between 200 and 599 (claims in $claims)" >&2
    exit 1
fi
log=$(mktemp)
trap 'rmdir "$claims/$num" 2>/dev/null || true; rm -f "$log"' EXIT
# The command starts once a client can really talk to the server (on a loaded machine the first
# connection has been seen to fail); if none can within 20 s, the server's own words say why.
probe='for i in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && exec "$@"; sleep 0.1; done
echo "with-xvfb.sh: display $DISPLAY takes no connection after 20 s" >&2; exit 1'
# Not exec: the claim is given back when the command and its server have ended.
status=0
xvfb-run -n "$num" -e "$log" "${opts[@]}" sh -c "$probe" with-xvfb "$@" || status=$?
if [[ $status -ne 0 && -s $log ]]; then
    echo "with-xvfb.sh: the virtual screen :$num said:" >&2
    cat "$log" >&2
fi
exit "$status"
