#!/usr/bin/env bash
# What the real window asks of an X11 window manager, read from the X server
# as a window manager reads it: the Motif hints, which say which title bar
# buttons and functions to offer. The window has one size, so no maximise;
# minimise and close stay.
# Usage: window_hints_test.sh PROGRAM
set -euo pipefail
# On an X server of its own (tests/x_server.sh), which it leaves before it.
if [ "${REGULATION_X_SERVER:-none}" != "${DISPLAY:-}" ]; then
    exec bash "$(dirname "$0")/x_server.sh" 640x480 bash "$0" "$@"
fi
program=$1
for needed in xprop xwininfo; do
    command -v "$needed" >/dev/null || {
        echo "missing $needed: run scripts/install-deps test"
        exit 1
    }
done

runtime=$(mktemp -d)
pid=""
# The program ends before its X server, which it would otherwise report gone.
stop() {
    { [ -z "$pid" ] || { kill "$pid" && wait "$pid"; }; } 2>/dev/null || true
    rm -rf "$runtime"
}
trap stop EXIT
QT_QPA_PLATFORM=xcb LC_ALL=C XDG_RUNTIME_DIR=$runtime "$program" &
pid=$!

hints=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Regulation"/ { print $1; exit }')
    if [ -n "$window" ]; then
        hints=$(xprop -id "$window" _MOTIF_WM_HINTS 2>/dev/null || true)
        [[ $hints == *=* ]] && break
    fi
    sleep 0.1
done
echo "$hints"
# flags, functions, decorations, input mode, status
read -r _ functions decorations _ <<<"$(echo "${hints#*= }" | tr -d ',')"
[ -n "$decorations" ] || {
    echo "FAIL: the window gives no Motif hints"
    exit 1
}
status=0
check() { # what, value, bit, wanted (1 or 0)
    if [ $(($2 & $3 ? 1 : 0)) -ne "$4" ]; then
        echo "FAIL: $1 $([ "$4" = 1 ] && echo missing || echo offered)"
        status=1
    fi
}
check "maximise function" "$functions" 0x10 0
check "maximise button" "$decorations" 0x40 0
check "minimise function" "$functions" 0x08 1
check "minimise button" "$decorations" 0x20 1
check "close function" "$functions" 0x20 1
exit $status
