#!/usr/bin/env bash
# The window on a real accessibility bus, as a screen reader meets it: a
# private X server, a private D-Bus session with the AT-SPI bus in it, and the
# program read and driven from Python through pyatspi.
# Usage: accessibility_bus_test.sh PROGRAM SCRIPT
# Run under a Wayland compositor (tests/support/wayland_compositor.sh), the
# window is on it, through Qt's Wayland plugin, and no X server is started.
# Exits 77 (skipped) only where no D-Bus session bus can be started, and
# fails there instead with REGULATION_BUS_REQUIRED=1 (the autopkgtest).
set -euo pipefail
program=$1
script=$2
# Debian's own interpreter: pyatspi is a Debian package (python3-pyatspi),
# not in any other Python that may come first on PATH.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

if [ "${REGULATION_BUS_STARTED:-}" != 1 ]; then
    if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
        if [ "${REGULATION_BUS_REQUIRED:-}" = 1 ]; then
            echo "no D-Bus session bus can be started here"
            exit 1
        fi
        echo "SKIP: no D-Bus session bus can be started here"
        exit 77
    fi
    for needed in "$python" "$launcher"; do
        command -v "$needed" >/dev/null || {
            echo "missing $needed: run scripts/setup/install-deps"
            exit 1
        }
    done
    # An X server of its own (tests/support/x_server.sh), which does not reset when
    # its first client, the AT-SPI bus launcher setting its root window
    # property, leaves, and so cannot refuse the program just then.
    display=("$(dirname "$0")/../support/x_server.sh" 1024x768)
    [ -n "${REGULATION_WAYLAND:-}" ] && display=()
    REGULATION_BUS_STARTED=1 "${display[@]}" \
        dbus-run-session -- "$0" "$@" 2> >(grep -v 'fd limit' >&2)
    exit
fi

# Inside the session: the AT-SPI bus, then the program with Qt's bridge on.
"$launcher" --launch-immediately &
launcher_pid=$!
runtime=$(mktemp -d)
trap 'kill $launcher_pid 2>/dev/null; rm -rf "$runtime"' EXIT
platform=xcb
[ -n "${REGULATION_WAYLAND:-}" ] && platform=wayland
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=$platform LC_ALL=C XDG_RUNTIME_DIR=$runtime
"$python" "$script" "$program"
