"""The program's window as a screen reader reaches it on the AT-SPI bus:
what the bus tests and the package's smoke test share. Import it with
tests/support on sys.path, inside the X server and D-Bus session that
tests/desktop/accessibility_bus_test.sh starts."""
import time

import pyatspi
from gi.repository import GLib


def pump(seconds, until=None):
    """Delivers bus events for up to `seconds`, or until `until()` holds."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        if until and until():
            return True
        if not context.iteration(False):
            # Short, so that an event's arrival time is read within 2 ms.
            time.sleep(0.002)
    return bool(until and until())


def walk(node):
    """The node and everything below it, depth first."""
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def application():
    """The program on the bus once it shows its window, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "regulation" and app.childCount:
            return app
    return None


def find(app, role, name):
    """The first node under `app` of that role and name, or None."""
    for node in walk(app):
        if node.getRole() == role and node.name == name:
            return node
    return None
