#!/usr/bin/env bash
# Runs a command as on a Windows desktop of its own: a fresh Wine prefix and
# an X server that no one else uses (tests/support/x_server.sh).
#   tests/windows/wine_session.sh PREFIX COMMAND [ARG...]
# (ctest's runs under cmake/wine-run draw there too, in a prefix of their own.)
# PREFIX is made anew, as cmake/wine-run makes its prefixes: set to Windows 10,
# with Wine's own fonts. COMMAND runs with DISPLAY and WINEPREFIX set; its
# exit status is the script's. Wine and then the X server end with it.
set -euo pipefail
[ $# -ge 2 ] || {
    echo "usage: $0 PREFIX COMMAND [ARG...]" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${REGULATION_X_SERVER:-none}" != "${DISPLAY:-}" ]; then
    exec bash "$here/../support/x_server.sh" 1280x1024 bash "$0" "$@"
fi
prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
# For cmake/wine-run, which leaves any other display alone.
export REGULATION_WINE_DISPLAY=$DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -rf "$prefix" "$prefix.lock"
# cmake/wine-run makes the prefix before it runs its first program.
env -u LC_ALL "$here/../../cmake/wine-run" "$prefix" cmd /c exit >/dev/null 2>&1
wineserver -w

"$@"
