#!/usr/bin/env bash
# Runs a command under a headless Wayland compositor of its own, which no one
# else uses, as tests/support/x_server.sh does for X:
#   tests/support/wayland_compositor.sh [--weston] [--scale S] [--size WxH] COMMAND [ARG...]
# sway (wlroots' headless backend, drawn by pixman: no GPU) by default; with
# --weston, weston's headless backend, which draws no title bars of its own
# and so leaves them to the client, as GNOME's does. One output of WxH
# physical pixels (1280x1024 unless told) at scale S (1 unless told; sway
# takes fractions, weston whole numbers only).
#
# A compositor refuses to run as root: as root it runs as nobody, with a
# runtime directory of its own. COMMAND runs as the caller, with
#   WAYLAND_DISPLAY   the compositor's socket, as a full path
#   XDG_RUNTIME_DIR   a directory of COMMAND's own
#   REGULATION_WAYLAND  sway or weston, by which a script that runs itself
#                       through this one knows it already has its compositor
#   SWAYSOCK          sway's IPC socket (sway only): swaymsg reaches it
# and DISPLAY unset, so that nothing falls back to an X server. Input goes
# through tests/support/wayland_input.sh. COMMAND's exit status is this
# script's; the compositor ends with it, and its log is printed if it ended
# first. Exits 77 where the compositor asked for is not installed.
set -euo pipefail
compositor=sway
scale=1
size=1280x1024
while [ $# -gt 0 ]; do
    case $1 in
    --weston) compositor=weston ;;
    --scale) scale=$2; shift ;;
    --size) size=$2; shift ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || {
    echo "usage: $0 [--weston] [--scale S] [--size WxH] COMMAND [ARG...]" >&2
    exit 2
}
command -v "$compositor" >/dev/null || {
    echo "SKIP: missing $compositor: run scripts/install-deps test"
    exit 77
}

scratch=$(mktemp -d)
chmod 755 "$scratch"
runtime=$scratch/compositor
client=$scratch/client
mkdir -m 700 "$runtime" "$client"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
log=$scratch/compositor.log
# weston is told its socket's name; sway takes the first free one, which in
# a runtime directory of its own is wayland-1.
socket=wayland-1
# Only what the compositor needs: none of the caller's display, session bus
# or input method reaches it.
environment=(env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime"
    XDG_CACHE_HOME="$runtime/cache" LANG=C.UTF-8)
case $compositor in
sway)
    width=${size%x*} height=${size#*x}
    # No Xwayland: a client that missed the Wayland socket would otherwise
    # still find a display. Windows that float (fixed-size ones) get no
    # border, so that their rectangle on screen is the window's own.
    cat >"$scratch/sway.conf" <<EOF
xwayland disable
output HEADLESS-1 mode ${width}x${height} scale $scale
default_border none
default_floating_border none
focus_follows_mouse no
EOF
    chmod 644 "$scratch/sway.conf"
    "${environment[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_HEADLESS_OUTPUTS=1 "${as_user[@]}" \
        sway --config "$scratch/sway.conf" >"$log" 2>&1 &
    ;;
weston)
    # A plain grey background and no panel, as under sway: what covers it
    # is the window. --debug lets weston-screenshooter take pictures.
    cat >"$scratch/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff3f3f3f
panel-position=none
EOF
    chmod 644 "$scratch/weston.ini"
    "${environment[@]}" "${as_user[@]}" weston --backend=headless-backend.so --use-pixman \
        --width="${size%x*}" --height="${size#*x}" --scale="$scale" --socket="$socket" \
        --config="$scratch/weston.ini" --debug >"$log" 2>&1 &
    ;;
esac
server=$!
stop() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$scratch"
}
trap stop EXIT
# sway's IPC socket appears once its configuration has been applied, after
# the Wayland socket; weston has none.
for _ in $(seq 100); do
    if [ -S "$runtime/$socket" ]; then
        [ "$compositor" = weston ] && break
        ipc=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
        [ -n "$ipc" ] && break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if ! [ -S "$runtime/$socket" ] || { [ "$compositor" = sway ] && [ -z "$ipc" ]; }; then
    echo "$0: $compositor did not start:" >&2
    cat "$log" >&2
    exit 1
fi
unset DISPLAY WAYLAND_SOCKET
export WAYLAND_DISPLAY=$runtime/$socket XDG_RUNTIME_DIR=$client REGULATION_WAYLAND=$compositor
[ "$compositor" = sway ] && export SWAYSOCK=$ipc
# Not exec: the compositor is stopped once the command ends.
status=0
"$@" || status=$?
kill -0 "$server" 2>/dev/null || {
    echo "$0: $compositor ended before the command:" >&2
    cat "$log" >&2
}
exit $status
