#!/usr/bin/env bash
# Input through the compositor, as a user's devices give it, under sway
# started by tests/support/wayland_compositor.sh (weston takes no input from
# a client). One action a call:
#   wayland_input.sh click X Y       button 1 at X,Y in logical pixels of the
#                                    output, where sway's tree gives windows
#   wayland_input.sh move X Y        the pointer to X,Y, no button
#   wayland_input.sh press X Y S     button 1 held down S seconds at X,Y
#   wayland_input.sh drag X Y TX TY  button 1 pressed at X,Y, released at TX,TY
#   wayland_input.sh wheel X Y up|down N   N notches of the wheel at X,Y
#   wayland_input.sh pointer         a pointer that stays: the same commands
#                                    on stdin, one a line, each answered
#                                    "done" (wayland_pointer.py)
#   wayland_input.sh type TEXT       TEXT typed on a keyboard (wtype)
#   wayland_input.sh key NAME...     keys pressed and released in turn, by
#                                    their XKB names (Return, Tab, BackSpace)
#   wayland_input.sh chord MOD KEY   KEY with modifier MOD held (ctrl, shift,
#                                    alt, logo): chord ctrl a selects all
#   wayland_input.sh window APP_ID   the window's rectangle on the output,
#                                    "X Y WIDTH HEIGHT" in logical pixels
# The headless backend has no input devices, and sway's own seat cursor
# (swaymsg seat - cursor) reaches no client while the seat has no pointer:
# the pointer is a virtual one (wayland_pointer.py), which lives for the
# one action, or for all of them with "pointer". The keyboard is a virtual
# one (wtype), which goes to the window with the keyboard focus. Each call makes a new one, with a
# keymap of its own: a key sent at once, before the client has taken the new
# keymap in, is lost (Qt 6.4 lost one, 6.8 two), so each call waits a moment
# first.
set -euo pipefail
[ "${REGULATION_WAYLAND:-}" = sway ] || {
    echo "$0: not under sway (tests/support/wayland_compositor.sh)" >&2
    exit 2
}
action=${1:-}
settle=(-s 300)
[ $# -ge 1 ] && shift
case $action in
click | move | press | drag | wheel)
    python3 "$(dirname "$0")/wayland_pointer.py" "$action" "$@"
    ;;
pointer) exec python3 "$(dirname "$0")/wayland_pointer.py" ;;
type) wtype "${settle[@]}" -- "$1" ;;
key)
    keys=()
    for name in "$@"; do keys+=(-k "$name"); done
    wtype "${settle[@]}" "${keys[@]}"
    ;;
chord) wtype "${settle[@]}" -M "$1" -k "$2" -m "$1" ;;
window)
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
for node in walk(json.load(sys.stdin)):
    if node.get("app_id") == sys.argv[1]:
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        break
else:
    sys.exit(1)
' "$1"
    ;;
*)
    echo "usage: $0 click X Y | move X Y | press X Y S | drag X Y TX TY |" \
        "wheel X Y up|down N | pointer | type TEXT | key NAME... | chord MOD KEY |" \
        "window APP_ID" >&2
    exit 2
    ;;
esac
