#!/usr/bin/env bash
# Runs a command on an X server of its own, which no one else uses:
#   tests/support/x_server.sh WIDTHxHEIGHT COMMAND [ARG...]
# The server (Xvfb, 24-bit colour) picks a free display and says which on a
# descriptor it is given, once it accepts clients: no race for a display with
# other servers on the machine. It does not reset when its last client leaves,
# so a short-lived client (a window manager's query, the accessibility bus
# launcher) cannot take it away from the next. COMMAND runs with DISPLAY set,
# and REGULATION_X_SERVER set to the same display, by which a script that
# runs itself through this one knows it already has its server. COMMAND's
# exit status is this script's; the server ends with it.
set -euo pipefail
[ $# -ge 2 ] || {
    echo "usage: $0 WIDTHxHEIGHT COMMAND [ARG...]" >&2
    exit 2
}
size=$1
shift
command -v Xvfb >/dev/null || {
    echo "$0: missing Xvfb: run scripts/setup/install-deps test" >&2
    exit 1
}

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$displayfile" 2>/dev/null &
xvfb=$!
stop() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$displayfile"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$displayfile" ] || {
    echo "$0: Xvfb did not start" >&2
    exit 1
}
export DISPLAY=:$(head -n 1 "$displayfile")
export REGULATION_X_SERVER=$DISPLAY
# Not exec: the server is stopped once the command ends.
status=0
"$@" || status=$?
exit $status
