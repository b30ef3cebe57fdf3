#!/usr/bin/env bash
# The window on a real accessibility bus, as a screen reader meets it: a
# private X server (or, with REGULATION_WAYLAND, the compositor it runs
# under), a private D-Bus session with the AT-SPI bus in it
# (tests/support/atspi_session.sh), and the program read and driven from
# Python through pyatspi.
# Usage: accessibility_bus_test.sh PROGRAM SCRIPT
# Exits 77 (skipped) only where no D-Bus session bus can be started, and
# fails there instead with REGULATION_BUS_REQUIRED=1 (the autopkgtest).
set -euo pipefail
program=$1
script=$2
# Debian's own interpreter: pyatspi is a Debian package (python3-pyatspi),
# not in any other Python that may come first on PATH.
python=/usr/bin/python3
command -v "$python" >/dev/null || {
    echo "missing $python: run scripts/setup/install-deps"
    exit 1
}
LC_ALL=C exec bash "$(dirname "$0")/../support/atspi_session.sh" "$python" "$script" "$program"
