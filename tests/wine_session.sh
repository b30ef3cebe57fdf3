#!/usr/bin/env bash
# Runs a command as on a Windows desktop of its own: a fresh Wine prefix and
# an X server (Xvfb) that no one else uses.
#   tests/wine_session.sh PREFIX COMMAND [ARG...]
# (ctest's runs under cmake/wine-run draw there too, in a prefix of their own.)
# PREFIX is made anew, with Wine's own fonts copied into its Windows\Fonts:
# without them Qt finds no font it can use, and draws the text of a spin box
# out of sight. COMMAND runs with DISPLAY and WINEPREFIX set; its exit status
# is the script's. The X server and Wine end with it.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PREFIX COMMAND [ARG...]" >&2; exit 2; }
prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"

# Xvfb picks a free display and says which on the descriptor given.
displays=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displays" 2>/dev/null &
xvfb=$!
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -f "$displays"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$displays" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "$0: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$displays" ] || { echo "$0: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$displays")
# For cmake/wine-run, which leaves any other display alone.
export REGULATION_WINE_DISPLAY=$DISPLAY

wineboot --init >/dev/null 2>&1
# Wine 8 passes for Windows 7 unless told otherwise; Qt 6 and the installer
# need Windows 8 or later.
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"

"$@"
