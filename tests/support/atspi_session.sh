#!/usr/bin/env bash
# Runs a Qt program with Qt's accessibility active, as it is beside a screen
# reader on Linux: on a private X server, in a private D-Bus session with the
# AT-SPI bus in it, through Qt's AT-SPI bridge. The offscreen platform has no
# bridge, and Qt's accessibility stays inactive there whatever a test does.
#   tests/support/atspi_session.sh PROGRAM [ARG...]
# With REGULATION_WAYLAND set, run under a Wayland compositor
# (wayland_compositor.sh), the program is on it, through Qt's Wayland plugin,
# and no X server is started.
# Exits 77 (skipped) where no D-Bus session bus can be started, and fails
# there instead with REGULATION_BUS_REQUIRED=1.
set -euo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
here=$(cd "$(dirname "$0")" && pwd)

if [ "${REGULATION_ATSPI_STARTED:-}" != 1 ]; then
    if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
        if [ "${REGULATION_BUS_REQUIRED:-}" = 1 ]; then
            echo "no D-Bus session bus can be started here"
            exit 1
        fi
        echo "SKIP: no D-Bus session bus can be started here"
        exit 77
    fi
    command -v "$launcher" >/dev/null || {
        echo "missing $launcher: run scripts/setup/install-deps"
        exit 1
    }
    # An X server of its own (x_server.sh), which does not reset when its
    # first client, the AT-SPI bus launcher setting its root window property,
    # leaves, and so cannot refuse the program just then.
    display=("$here/x_server.sh" 1024x768)
    [ -n "${REGULATION_WAYLAND:-}" ] && display=()
    REGULATION_ATSPI_STARTED=1 "${display[@]}" \
        dbus-run-session -- "$0" "$@" 2> >(grep -v 'fd limit' >&2)
    exit
fi

"$launcher" --launch-immediately &
launcher_pid=$!
runtime=$(mktemp -d)
trap 'kill $launcher_pid 2>/dev/null; rm -rf "$runtime"' EXIT
platform=xcb
[ -n "${REGULATION_WAYLAND:-}" ] && platform=wayland
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=$platform XDG_RUNTIME_DIR=$runtime
"$@"
