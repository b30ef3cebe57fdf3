#!/usr/bin/env bash
# What the real window asks of an X11 window manager, read from the X server
# as a window manager reads it: the Motif hints, which say which title bar
# buttons and functions to offer. The window has one size, so no maximise;
# minimise and close stay.
# Usage: window_hints_test.sh PROGRAM
set -euo pipefail
. "$(dirname "$0")/../support/x_window.sh"
x_window_own_server 640x480 "$0" "$@"
x_window_need 1 xprop xwininfo
x_window_start "$1"

window=$(x_window_id)
[ -n "$window" ] || {
    echo "FAIL: no window titled Regulation within 10 s"
    exit 1
}
# The hints may come a moment after the window.
hints=""
for _ in $(seq 100); do
    hints=$(xprop -id "$window" _MOTIF_WM_HINTS 2>/dev/null || true)
    [[ $hints == *=* ]] && break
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
