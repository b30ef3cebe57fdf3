#!/usr/bin/env bash
# Runs a Qt program with Qt's accessibility active, as it is beside a screen
# reader on Linux: on a private X server, in a private D-Bus session with the
# AT-SPI bus in it, through Qt's AT-SPI bridge. The offscreen platform has no
# bridge, and Qt's accessibility stays inactive there whatever a test does.
#   tests/support/atspi_session.sh PROGRAM [ARG...]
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
        echo "missing $launcher: run scripts/install-deps"
        exit 1
    }
    REGULATION_ATSPI_STARTED=1 "$here/x_server.sh" 1024x768 \
        dbus-run-session -- "$0" "$@" 2> >(grep -v 'fd limit' >&2)
    exit
fi

"$launcher" --launch-immediately &
launcher_pid=$!
runtime=$(mktemp -d)
trap 'kill $launcher_pid 2>/dev/null; rm -rf "$runtime"' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
"$@"
