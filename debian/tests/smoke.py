"""autopkgtest smoke test: the installed program as a user first meets it.

Run by tests/desktop/accessibility_bus_test.sh inside a private X server and D-Bus
session with the AT-SPI bus in it, or under a Wayland compositor
(tests/support/wayland_compositor.sh, sway) through Qt's Wayland plugin; the
one argument is the program, /usr/bin/regulation. Its window must show on the
X server, or in sway's tree with the desktop file's name as its app_id, with
the title "Regulation", and a forced travel at Travel = 1 must take the valve's bar to
100 %.
"""
import json
import os
import subprocess
import sys
import time
import unittest
import warnings
from pathlib import Path

import pyatspi

# The source tree's test support, which autopkgtest runs these tests from.
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from atspi_window import application, find, pump  # noqa: E402

PROGRAM = None


class Smoke(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.process = subprocess.Popen([PROGRAM])

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait(5)

    def application(self):
        """The program on the AT-SPI bus, once it is there with its window."""
        def there():
            self.assertIsNone(self.process.poll(), "the program ended")
            return application() is not None

        self.assertTrue(pump(20, there), "the program did not appear on the accessibility bus")
        return application()

    def find(self, app, role, name):
        node = find(app, role, name)
        if node is None:
            self.fail(f"no {role} named {name!r}")
        return node

    def shown_on_wayland(self):
        """The compositor's view: the windows in sway's tree, each as its
        title, app_id and process, once one is there."""
        def windows():
            tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True,
                                             text=True, check=True).stdout)
            found, nodes = [], [tree]
            while nodes:
                node = nodes.pop()
                if node.get("pid"):
                    found.append((node.get("name"), node.get("app_id"), node["pid"]))
                nodes += node.get("nodes", []) + node.get("floating_nodes", [])
            return found
        end = time.monotonic() + 20
        while not (found := windows()) and time.monotonic() < end:
            time.sleep(0.1)
        return found

    def test_1_window_is_shown_with_its_title(self):
        if os.environ.get("REGULATION_WAYLAND") == "sway":
            windows = self.shown_on_wayland()
            print(f"windows in sway's tree: {windows}", file=sys.stderr)
            self.assertEqual(windows, [("Regulation", "org.example.regulation", self.process.pid)])
            window = self.application()[0]
            self.assertEqual((window.getRole(), window.name), (pyatspi.ROLE_FRAME, "Regulation"))
            return
        # The X server's view: a mapped top-level window of this process
        # whose title is exactly "Regulation".
        search = subprocess.run(
            ["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name",
             "^Regulation$"], capture_output=True, text=True, check=False)
        windows = search.stdout.split()
        self.assertTrue(windows, f"no visible window titled Regulation: {search.stderr}")
        for window in windows:
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True,
                                  text=True, check=True).stdout.strip()
            pid = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True,
                                 text=True, check=True).stdout.strip()
            print(f"window {window}: title {name!r}, process {pid}", file=sys.stderr)
            self.assertEqual(name, "Regulation")
            self.assertEqual(int(pid), self.process.pid, "the window is another program's")
        # The accessibility bus's view of the same window.
        window = self.application()[0]
        self.assertEqual((window.getRole(), window.name), (pyatspi.ROLE_FRAME, "Regulation"))

    def test_2_forced_travel_opens_the_valve_fully(self):
        app = self.application()
        bar = self.find(app, pyatspi.ROLE_PROGRESS_BAR, "Valve position").queryValue()
        start = bar.currentValue
        self.assertLess(start, 100, "the valve is open before the test")
        # The shortest travel, then REAL far below the band around SET:
        # the controller drives the valve fully open without pause, 500 steps
        # of 2 ms each.
        for name, value in (("Travel", 1), ("SET", 30.0), ("REAL", 10.0)):
            spin = self.find(app, pyatspi.ROLE_SPIN_BUTTON, name).queryValue()
            spin.currentValue = value
            self.assertTrue(pump(2, lambda s=spin, v=value: s.currentValue == v),
                            f"{name} did not take {value}")
        began = time.monotonic()
        self.assertTrue(pump(10, lambda: bar.currentValue == 100),
                        f"the bar stands at {bar.currentValue} %, not 100 %")
        print(f"the bar went from {start:g} % to 100 % in {time.monotonic() - began:.2f} s",
              file=sys.stderr)
        self.assertIsNone(self.process.poll(), "the program ended")


if __name__ == "__main__":
    # pyatspi calls libatspi's older names; their warnings are not the program's.
    warnings.simplefilter("ignore", DeprecationWarning)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
